#!/usr/bin/env bash
# Soak benchmark: builds a Release tree in build-bench/ and uses Chromvis for a long while on a
# private X server (no window manager), reading the resident memory of the program and of the
# help viewer after a warm-up and at the end of each phase.
#   bench/soak.sh [PALETTE [ABOUT [POPUPS [KEYS]]]]   (default 1000 1000 1000 10000)
# Raw lines go to build-bench/soak-results.txt, the summary to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
palette=${1:-1000} about=${2:-1000} popups=${3:-1000} keys=${4:-10000}
warm_up=50

# What the benchmark needs beyond the project's own packages: the XTEST headers for the driver.
scripts/install-deps.sh
if ! dpkg-query -W -f='${Status}' libxcb-xtest0-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libxcb-xtest0-dev
fi

mkdir -p build-bench
# The benchmark preset of CMakePresets.json, as bench/run.sh builds it.
if ! { cmake --preset benchmark && cmake --build --preset benchmark -j"$(nproc)"; } >build-bench/build.log 2>&1; then
  tail -n 40 build-bench/build.log
  echo "The Release build failed; the whole log is in build-bench/build.log." >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$tmp"' EXIT
source scripts/xvfb.sh
start_private_xvfb "$tmp" || exit 1
xvfb=$XVFB_PID
# A runtime directory of its own, so that the program starts a help viewer for this run.
mkdir -m 700 "$tmp/runtime"

results=build-bench/soak-results.txt
started=$SECONDS
env -i PATH="/usr/bin:/bin" HOME="$HOME" DISPLAY="$XVFB_DISPLAY" LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb \
    build-bench/bench/chromvis-soak-driver --palette "$palette" --about "$about" --popups "$popups" \
    --keys "$keys" --warm-up "$warm_up" -- build-bench/chromvis >"$results"
echo "Machine: $(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2); commit $(git rev-parse --short HEAD);" \
     "$((SECONDS - started)) s"
python3 bench/summarize_soak.py "$results"
