#!/usr/bin/env bash
# The end-to-end tests' cleanup ends what the test started, and only that: a process number the
# test remembers may by then belong to another test's process, which it must leave running.
set -euo pipefail
lib="$(dirname "$0")/e2e_lib.sh"
tmp=$(mktemp -d)
stranger=""
trap '[ -n "$stranger" ] && kill "$stranger" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
alive() { [ -d "/proc/$1" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]; }

# Not started by the test below: as another test's X server would be.
sleep 60 &
stranger=$!

# A test whose program ended by itself while its number went to the stranger, and which still
# has a helper of its own running.
bash -c '
  source "$1"
  sleep 60 & e2e_track $!; echo $! >"$2/helper"
  APP_PID=$3' test "$lib" "$tmp" "$stranger"

alive "$stranger" || fail "the cleanup ended a process the test had not started"
helper=$(cat "$tmp/helper")
alive "$helper" && { kill "$helper"; fail "the cleanup left the test's own helper running"; }
echo "passed"
