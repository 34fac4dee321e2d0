#!/usr/bin/env bash
# The package build's test step (debian/rules override_dh_auto_test) in a build tree of stand-in
# tests, configured by CMake as dh configures ours: it runs the self-contained test and neither
# the desktop one nor the unlabelled one, says how many passed, fails when a selected test fails
# or none is selected, and runs nothing with nocheck.
set -euo pipefail
repo=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
triplet=$(dpkg-architecture -qDEB_HOST_GNU_TYPE)

# $1: the CMake lines that add the stand-in tests. Runs the rule in a fresh tree; output in
# $work/log, each test that ran leaves $work/ran-NAME.
run_rule() {
  rm -rf "$work/tree" "$work"/ran-* && mkdir -p "$work/tree/debian"
  cp "$repo/debian/rules" "$repo/debian/control" "$repo/debian/changelog" "$work/tree/debian/"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(standin NONE)\nenable_testing()\n%s\n' "$1" \
    >"$work/tree/CMakeLists.txt"
  cmake -S "$work/tree" -B "$work/tree/obj-$triplet" >/dev/null
  (cd "$work/tree" && DEB_BUILD_OPTIONS="${2:-parallel=2}" make -f debian/rules override_dh_auto_test) \
    >"$work/log" 2>&1
}
standin() { # NAME EXIT-STATUS [LABELS]
  echo "add_test(NAME $1 COMMAND sh -c \"touch $work/ran-$1; exit $2\")"
  [ -z "${3:-}" ] || echo "set_tests_properties($1 PROPERTIES LABELS \"$3\")"
}

run_rule "$(standin own 0 self-contained; standin desk 0 "self-contained;desktop"; standin plain 0)" \
  || { cat "$work/log"; fail "the rule failed on passing tests"; }
[ -f "$work/ran-own" ] || { cat "$work/log"; fail "the self-contained test did not run"; }
[ ! -e "$work/ran-desk" ] || fail "the desktop test ran"
[ ! -e "$work/ran-plain" ] || fail "the test without a label ran"
grep -q "100% tests passed, 0 tests failed out of 1" "$work/log" || { cat "$work/log"; fail "no count of passed tests"; }

run_rule "$(standin own 1 self-contained)" && { cat "$work/log"; fail "a failing test passed the rule"; }
run_rule "$(standin plain 0)" && { cat "$work/log"; fail "the rule passed with no test selected"; }

run_rule "$(standin own 0 self-contained)" nocheck || { cat "$work/log"; fail "the rule failed with nocheck"; }
[ ! -e "$work/ran-own" ] || fail "nocheck still ran the tests"
echo "PASS: the package build runs the self-contained tests, counts them and fails without any"
