#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what .clang-format makes of it, and
# names the files. scripts/check-format.sh --fix rewrites them instead. The files are
# scripts/tree-files.sh's: git's, or in a tarball every one .gitignore does not name.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format
list=$(scripts/tree-files.sh '*.cpp' '*.h')
mapfile -t files <<<"$list"
[ -n "$list" ] || { echo "No C++ files found." >&2; exit 1; }
if [ "${1:-}" = --fix ]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi
unformatted=()
for file in "${files[@]}"; do
  "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'Not formatted as .clang-format says (scripts/check-format.sh --fix mends them):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
