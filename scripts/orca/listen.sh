#!/usr/bin/env bash
# By hand, not in CI: what the Orca screen reader speaks while Chromvis is used.
#
#   scripts/orca/listen.sh [--language de|en] build/chromvis [spoken.txt]
#       walks through every window once and prints what Orca said.
#   scripts/orca/listen.sh --check N [--language de|en] build/chromvis [OUTDIR]
#       N runs, each with the program (and Orca) started afresh, of the paths a blind user
#       takes: convert both ways, hear the values whole, pick a color in the palette and cancel
#       it, the About window, the help menu and a help popup, the help viewer's pages and links,
#       driven only by keys and Orca's own commands (and a help popup opened with the mouse). Prints what was heard in each run, then each path and the share of runs
#       it passed; exits 0 only when every path passed in every run. OUTDIR (default
#       orca-check) keeps run-K/spoken.txt with Orca's debug log orca-debug.txt beside it.
#
# --language makes Orca and speech-dispatcher speak German (the default) or English; the
# program's own texts are German either way. Orca runs headless on a private X server with
# openbox; a private speech-dispatcher's only output module writes each message into a file;
# sound goes to ALSA's null device (scripts/orca/session.sh). What it needs comes with
# scripts/install-deps.sh --screen-reader.
set -euo pipefail
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
runs=0
language=de
while [ $# -gt 0 ]; do
  case $1 in
    --check) runs=${2:?}; shift 2 ;;
    --language) language=${2:?}; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
locale=$(orca_locale "$language")
[ -n "$locale" ] || usage
if ! locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
  echo "The locale $locale is missing: scripts/install-deps.sh --screen-reader" >&2
  exit 2
fi
program=$(realpath "${1:?path of the chromvis executable}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "$runs" -eq 0 ]; then
  spoken=$(realpath -m "${2:-spoken.txt}")
  mkdir -p "$(dirname "$spoken")"
  orca_session "$language" "$scratch" "$spoken" "$(dirname "$spoken")/orca-debug.txt" \
    /usr/bin/python3 "$here/listen.py" walk "$program" || true
  cat "$spoken"
  exit 0
fi

out=$(realpath -m "${2:-orca-check}")
mkdir -p "$out"
rm -rf "$out"/run-*
for k in $(seq "$runs"); do
  dir=$out/run-$(printf %02d "$k")
  mkdir -p "$dir"
  start=$(date +%s.%N)
  # A run that hangs is cut off; its paths then count as failed.
  orca_session "$language" "$scratch/$k" "$dir/spoken.txt" "$dir/orca-debug.txt" \
    timeout 300 /usr/bin/python3 "$here/listen.py" check "$program" "$dir" || true
  echo "$start $(date +%s.%N)" > "$dir/wall-time"
  rm -rf "${scratch:?}/$k"
  echo "=== run $k of $runs ($language): what Orca said"
  cat "$dir/spoken.txt"
  /usr/bin/python3 "$here/listen.py" verdict "$dir"
done
/usr/bin/python3 "$here/listen.py" summary "$out" "$runs" "$language"
