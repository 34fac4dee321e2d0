#!/usr/bin/env bash
# Started where no display can be reached, the program ends with status 1 and one line on
# standard error, whichever way the display is missing.
set -euo pipefail
program=${1:?path of the chromvis executable}
tmp=$(mktemp -d)
listener=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"
expected="chromvis: Keine Anzeige erreichbar – no display could be reached."
failures=0 passed=0

# Runs the program with the environment given, besides a small fixed one, and checks the ending.
expect_no_display() {
  local name=$1 status=0
  shift
  env -i ${CHROMVIS_TEST_RUN:+CHROMVIS_TEST_RUN="$CHROMVIS_TEST_RUN"} PATH=/usr/bin:/bin HOME="$tmp" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$tmp/runtime" "$@" \
      timeout 30 "$program" >"$tmp/out" 2>"$tmp/err" || status=$?
  if [ "$status" -eq 1 ] && [ "$(cat "$tmp/err")" = "$expected" ] && [ ! -s "$tmp/out" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: status $status, standard error:" >&2
    cat "$tmp/err" >&2
    failures=$((failures + 1))
  fi
}

expect_no_display "no DISPLAY, no WAYLAND_DISPLAY"
expect_no_display "X11 asked for, no DISPLAY" QT_QPA_PLATFORM=xcb
expect_no_display "a Wayland session without WAYLAND_DISPLAY" XDG_SESSION_TYPE=wayland
expect_no_display "Wayland asked for, no compositor" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=chromvis-none

# A display number nobody serves: no socket of that number, neither in the file system nor
# in the abstract namespace.
number=$(python3 -c '
import os
taken = open("/proc/net/unix").read()
for n in range(900, 1000):
    path = "/tmp/.X11-unix/X%d" % n
    if not os.path.exists(path) and path not in taken:
        print(n)
        break')
expect_no_display "a display nobody serves" DISPLAY=":$number"

# An X server that takes the connection and never answers: a loopback port that accepts and
# stays silent.
python3 -c '
import socket, sys, time
server = socket.socket()
for n in range(100, 200):
    try:
        server.bind(("127.0.0.1", 6000 + n))
        break
    except OSError:
        continue
server.listen(4)
print(n, flush=True)
held = []
while True:
    held.append(server.accept()[0])' >"$tmp/port" &
listener=$!
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.05; done
started=$SECONDS
expect_no_display "a display that does not answer" DISPLAY="127.0.0.1:$(cat "$tmp/port")"
[ $((SECONDS - started)) -le 20 ] || { echo "FAIL: the silent display kept it waiting $((SECONDS - started)) s" >&2; failures=$((failures + 1)); }

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
