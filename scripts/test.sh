#!/usr/bin/env bash
# Checks the C++ formatting, builds Chromvis (warnings are errors) and runs every test through
# ctest. Then builds it all again with AddressSanitizer + UndefinedBehaviorSanitizer and runs the suite there, lets
# the chaos test use that build for a minute (CHROMVIS_CHAOS_SECONDS), and gives each
# libFuzzer target a bounded run (CHROMVIS_FUZZ_SECONDS each, default 60). The build trees are
# the presets of CMakePresets.json: build/, build-asan/, build-fuzz/.
#   scripts/test.sh [--quick]     (--quick: only the first build and its ctest)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "Usage: $0 [--quick]" >&2; exit 2 ;;
esac
timings=()
started=$SECONDS

# Every process this run starts inherits the token (tests that clear their environment pass it
# on): none may still be running when a stage ends. A leftover is shown, ended, and fails the run.
export CHROMVIS_TEST_RUN="$$.$(date +%s%N)"
leftovers() {
  local pid pids=()
  for pid in $(grep -lzxF "CHROMVIS_TEST_RUN=$CHROMVIS_TEST_RUN" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
    # grep itself, gone by now, was one of them.
    [ -d "/proc/$pid" ] && pids+=("$pid")
  done
  echo "${pids[*]}"
}
check_leftovers() {
  local pids deadline=$((SECONDS + 10))
  # A test's processes may take a moment to go after its last line.
  while pids=$(leftovers) && [ -n "$pids" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  [ -z "$pids" ] && return 0
  echo "Still running after $1:" >&2
  ps -o pid=,ppid=,args= -p "${pids// /,}" >&2 || true
  kill -KILL $pids 2>/dev/null || true
  return 1
}
trap 'check_leftovers "the test run" || true' EXIT
lap() { timings+=("$(printf '%-28s %4ds' "$1" $((SECONDS - started)))"); started=$SECONDS; }

scripts/install-deps.sh
lap "install-deps"
scripts/check-format.sh
lap "format"
cmake --preset default
cmake --build --preset default -j"$(nproc)"
scripts/check-time-limits.py build
lap "build"
ctest --preset default -j"$(nproc)"
check_leftovers "ctest"
lap "ctest"
if $quick; then
  echo "Wall time per stage:"
  printf '  %s\n' "${timings[@]}"
  exit 0
fi

# --- The same suite under ASan + UBSan. Reports go to files as well, so that one from a
# process whose exit status no test looks at (the real program in the end-to-end test, a
# helper it starts) still fails the run; the options are the sanitizer test preset's.
cmake --preset sanitizer
cmake --build --preset sanitizer -j"$(nproc)"
lap "build (sanitizers)"
san_logs="$PWD/build-asan/sanitizer-reports"
rm -rf "$san_logs" && mkdir -p "$san_logs"
san_status=0
ctest --preset sanitizer -j"$(nproc)" || san_status=$?
check_leftovers "ctest (sanitizers)" || san_status=1
lap "ctest (sanitizers)"
# A report of nothing but the known leak of Qt's accessibility bridge (tests/chaos/README.md),
# which no suppression line can name alone, passes here as in the chaos test, known by its build
# id and frame; any other report fails.
san_failed=false
for report in "$san_logs"/*; do
  [ -e "$report" ] || continue
  if build-asan/tests/chaos/chromvis-chaos --known-leak-only "$report"; then
    echo "Passed: the known leak of Qt's accessibility bridge ($report)."
    continue
  fi
  echo "=== $report"; cat "$report"
  san_failed=true
done
if $san_failed; then
  echo "Sanitizer reports above." >&2
  exit 1
fi
[ "$san_status" -eq 0 ] || exit "$san_status"

# --- The chaos test: a minute of random use of the real program from the sanitizer build,
# with and without a window manager (tests/chaos/README.md). A new sequence each run, printed
# first; CHROMVIS_CHAOS_SEQUENCE and CHROMVIS_CHAOS_SECONDS fix it and the time.
scripts/chaos.sh "${CHROMVIS_CHAOS_SECONDS:-60}" "${CHROMVIS_CHAOS_SEQUENCE:-}"
check_leftovers "chaos"
lap "chaos"

# --- libFuzzer (Clang). Each target first replays its corpus in the repository (ctest),
# then fuzzes for a bounded time; new inputs go to the build directory, not the repository.
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz
lap "build + corpora (fuzzers)"
for name in fuzz_color_logic fuzz_help_file fuzz_help_request; do
  fuzzer="build-fuzz/tests/fuzz/$name"
  [ -f "$fuzzer" ] || { echo "$name was not built; see the configure warnings above." >&2; continue; }
  run="build-fuzz/runs/$name"
  rm -rf "$run" && mkdir -p "$run/corpus" "$run/crashes"
  extra=()
  if [ "$name" = fuzz_help_file ]; then
    # The help file as it ships is the best start for the parser.
    cp resources/chromvis.hlp "$run/corpus/"
    extra+=("-dict=tests/fuzz/fuzz_help_file.dict")
  elif [ "$name" = fuzz_help_request ]; then
    extra+=("-dict=tests/fuzz/fuzz_help_request.dict")
  fi
  echo "Fuzzing $name for ${CHROMVIS_FUZZ_SECONDS:-60}s (log: $run/log)"
  if ! "$fuzzer" -max_total_time="${CHROMVIS_FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$run/crashes/" "${extra[@]}" "$run/corpus" "tests/fuzz/corpus/$name" >"$run/log" 2>&1; then
    tail -n 80 "$run/log"
    echo "$name failed; the input is in $run/crashes/. Add it to tests/fuzz/corpus/$name/ as a regression case." >&2
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|peak_rss_mb))' "$run/log" || true
  lap "fuzz $name"
done

check_leftovers "fuzzing"
echo "Wall time per stage:"
printf '  %s\n' "${timings[@]}"
