#!/usr/bin/env bash
# Lists the source tree's files, one path a line, relative to its top and sorted: git's list in a
# git checkout; in a tree without .git (an unpacked tarball) every file that .gitignore does not
# name, so that build trees and outputs stay out. Optional GLOBs (e.g. '*.cpp') pick by name.
#   scripts/tree-files.sh [GLOB...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -e .git ]; then
  command -v git >/dev/null || { echo "$0: this tree is a git checkout, and git is missing" >&2; exit 1; }
  git ls-files -- "$@" | LC_ALL=C sort
  exit 0
fi

# .gitignore's patterns as find sees them: a slash before the end anchors one at the top, a
# slash at the end makes it a directory's. Negations would need git's own rules: refused.
prune=(-path ./.git)
while IFS= read -r line || [ -n "$line" ]; do
  case $line in "" | "#"*) continue ;; "!"*) echo "$0: .gitignore negations are not supported" >&2; exit 1 ;; esac
  pattern=${line%/} type=()
  [ "$pattern" = "$line" ] || type=(-type d)
  case $pattern in
    */*) prune+=(-o \( -path "./${pattern#/}" "${type[@]}" \)) ;;
    *) prune+=(-o \( -name "$pattern" "${type[@]}" \)) ;;
  esac
done < <([ -f .gitignore ] && cat .gitignore)
names=()
for glob in "$@"; do names+=(${names[0]+-o} -name "$glob"); done
[ ${#names[@]} -eq 0 ] || names=(\( "${names[@]}" \))
find . \( "${prune[@]}" \) -prune -o \( -type f -o -type l \) "${names[@]}" -print | sed 's,^\./,,' | LC_ALL=C sort
