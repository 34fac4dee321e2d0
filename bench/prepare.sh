# shellcheck shell=bash
# Sourced by bench/run.sh and bench/soak.sh, from the top of the project: builds the Release tree
# of the benchmark preset in build-bench/ and starts a private X server (no window manager).
# Afterwards $tmp is a directory of this run, removed on exit along with the X server, and
# run_env the command prefix the measured programs run under. describe_machine prints the
# machine and the commit for the first line of a summary.

# The project's packages include the XTEST headers that the probe and the soak driver need.
scripts/install-deps.sh

mkdir -p build-bench
# The benchmark preset of CMakePresets.json: Release, the benchmarks' targets only.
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

# The same small environment for every program: no desktop session, no theme from outside.
run_env=(env -i PATH="/usr/bin:/bin" HOME="$HOME" DISPLAY="$XVFB_DISPLAY" LC_ALL=C.UTF-8
         XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb)

describe_machine() {
  echo "$(nproc) CPUs,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2); commit $(git rev-parse --short HEAD)"
}
