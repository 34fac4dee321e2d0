#!/usr/bin/env bash
# Startup benchmark: builds a Release tree in build-bench/ and times Chromvis against a bare
# Qt Widgets window on a private X server, in interleaved runs (Chromvis, bare, Chromvis, …).
#   bench/run.sh [PAIRS]      (default 20; one more pair first as a warm-up, not counted)
# Raw lines go to build-bench/bench-results.txt, the summary to standard output.
# Help popup benchmark, on the same build and kind of X server: the time from the call to the
# painted popup, COLD runs with no viewer running (default 15), WARM with one (default 40).
#   bench/run.sh popup [COLD [WARM]]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = popup ]; then mode=popup; shift; else mode=startup; fi
pairs=${1:-20}

source bench/prepare.sh

if [ "$mode" = popup ]; then
  echo "Machine: $(describe_machine)"
  "${run_env[@]}" build-bench/bench/chromvis-help-popup-bench "${1:-15}" "${2:-40}"
  exit
fi

probe=build-bench/bench/chromvis-startup-probe
palette=(--click "palette:400:1290:Farbe auswählen")
info=(--click "info:400:2690:Info über Chromvis")

# One run of the probe; what the program or the probe says on standard error is shown only
# when the run fails.
measure() {
  if ! "${run_env[@]}" "$probe" "$@" 2>"$tmp/stderr"; then
    cat "$tmp/stderr" >&2
    echo "A run failed: $*" >&2
    return 1
  fi
}

results=build-bench/bench-results.txt
: >"$results"
for ((i = 0; i <= pairs; i++)); do
  # The order of the two clicks alternates, so that each window is the first one opened in half
  # of the runs.
  if ((i % 2)); then clicks=("${info[@]}" "${palette[@]}"); first=info; else clicks=("${palette[@]}" "${info[@]}"); first=palette; fi
  a=$(measure --first "Lade Chromvis 1.1" --second Chromvis "${clicks[@]}" -- build-bench/chromvis)
  b=$(measure --first "Bare Qt" -- build-bench/bench/chromvis-bare-qt)
  ((i == 0)) && continue  # warm-up
  echo "chromvis first_click=$first $a" >>"$results"
  echo "bare $b" >>"$results"
  printf '\r%d/%d pairs' "$i" "$pairs" >&2
done
echo >&2
echo "Machine: $(describe_machine)"
python3 bench/summarize.py "$results"
