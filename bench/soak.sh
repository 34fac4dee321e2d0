#!/usr/bin/env bash
# Soak benchmark: builds a Release tree in build-bench/ and uses Chromvis for a long while on a
# private X server (no window manager), reading the resident memory of the program after a
# warm-up and at the end of each phase.
#   bench/soak.sh [PALETTE [ABOUT [POPUPS [KEYS]]]]   (default 1000 1000 1000 10000)
# Raw lines go to build-bench/soak-results.txt, the summary to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
palette=${1:-1000} about=${2:-1000} popups=${3:-1000} keys=${4:-10000}
warm_up=50

source bench/prepare.sh

results=build-bench/soak-results.txt
started=$SECONDS
"${run_env[@]}" build-bench/bench/chromvis-soak-driver --palette "$palette" --about "$about" \
    --popups "$popups" --keys "$keys" --warm-up "$warm_up" -- build-bench/chromvis >"$results"
echo "Machine: $(describe_machine); $((SECONDS - started)) s"
python3 bench/summarize_soak.py "$results"
