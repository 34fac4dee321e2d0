#!/usr/bin/env bash
# The chaos test for as long as you like (tests/chaos/README.md): builds the sanitizer tree
# (build-asan/) as far as it needs to and lets the driver use the real program with the
# actions of SEQUENCE for SECONDS, with and without openbox in turn. A fault ends the run with
# status 1 and names its replay file.
#   scripts/chaos.sh [SECONDS [SEQUENCE [DRIVER OPTIONS...]]]   (default 600 s and a new sequence)
#   scripts/chaos.sh 3600 42 --keep-going                    an hour, going on after faults
# Everything goes to build-asan/chaos/sequence-SEQUENCE/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
sequence=${2:-}
[ -n "$sequence" ] || sequence=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
shift $(($# > 2 ? 2 : $#))

scripts/install-deps.sh
mkdir -p build-asan
if ! { cmake --preset sanitizer && cmake --build --preset sanitizer -j"$(nproc)" \
         --target chromvis chromvis-help chromvis-chaos; } >build-asan/chaos-build.log 2>&1; then
  tail -n 40 build-asan/chaos-build.log
  echo "The sanitizer build failed; the whole log is in build-asan/chaos-build.log." >&2
  exit 1
fi
out=build-asan/chaos/sequence-$sequence
rm -rf "$out"
exec build-asan/tests/chaos/chromvis-chaos --program build-asan/chromvis --seconds "$seconds" --sequence "$sequence" \
  --out "$out" "$@"
