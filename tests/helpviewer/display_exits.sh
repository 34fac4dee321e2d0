#!/usr/bin/env bash
# The viewer without a display, and losing its display while it runs: each time status 1 and
# exactly one line on standard error, never an abort.
#   display_exits.sh CHROMVIS_HELP HELP_FILE
set -euo pipefail
viewer=$1 help_file=$2
tmp=$(mktemp -d)
xvfb=""
listener=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  rm -rf "$tmp"
}
trap 'cleanup || true' EXIT
mkdir -m 700 "$tmp/runtime"
fail() { echo "FAIL: $*" >&2; exit 1; }

no_display="chromvis-help: Keine Anzeige erreichbar – no display could be reached."
lost="chromvis-help: Verbindung zur Anzeige verloren – the connection to the display was lost."
base=(env -i ${CHROMVIS_TEST_RUN:+CHROMVIS_TEST_RUN="$CHROMVIS_TEST_RUN"} PATH=/usr/bin:/bin HOME="$tmp" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$tmp/runtime")

# expect_exit NAME LINE COMMAND...: COMMAND ends with status 1 and LINE as all its stderr.
expect_exit() {
  local name=$1 line=$2 status=0
  shift 2
  "$@" 2>"$tmp/stderr" || status=$?
  [ "$status" -eq 1 ] || fail "$name: status $status, stderr: $(cat "$tmp/stderr")"
  [ "$(cat "$tmp/stderr")" = "$line" ] || fail "$name: stderr was: $(cat "$tmp/stderr")"
  [ "$(wc -l <"$tmp/stderr")" -eq 1 ] || fail "$name: more than one line"
  echo "ok: $name"
}

# A display number nobody serves: the first from 99 with neither a socket (in the file system or
# the abstract namespace) nor a lock.
unused=$(python3 -c '
import os
taken = open("/proc/net/unix").read()
n = 99
while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n) or "/tmp/.X11-unix/X%d\n" % n in taken:
    n += 1
print(n)')

expect_exit "no DISPLAY, no WAYLAND_DISPLAY" "$no_display" "${base[@]}" "$viewer" --topic 4 "$help_file"
expect_exit "a display nobody serves" "$no_display" "${base[@]}" DISPLAY=":$unused" "$viewer" --topic 4 "$help_file"
expect_exit "a Wayland display nobody serves" "$no_display" \
  "${base[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nobody-0 "$viewer" --topic 4 "$help_file"

# A display that takes the connection and never answers: after its grace time. The number is
# claimed as X servers claim one, a lock file made exclusively and then the abstract socket, which
# clients try first; so no X server, nor this test run beside itself, takes it meanwhile, and no
# other server's socket file is touched.
python3 -c '
import os, signal, socket, sys, time
for n in range(int(sys.argv[1]) + 1, 1000):
    lock = "/tmp/.X%d-lock" % n
    try:
        fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
    except FileExistsError:
        continue
    os.write(fd, b"%10d\n" % os.getpid())
    os.close(fd)
    server = socket.socket(socket.AF_UNIX)
    try:
        server.bind("\0/tmp/.X11-unix/X%d" % n)
    except OSError:
        os.unlink(lock)
        continue
    break
else:
    sys.exit("no display number free")
signal.signal(signal.SIGTERM, lambda *_: (os.unlink(lock), os._exit(0)))
server.listen(5)
print(n, flush=True)
time.sleep(60)
os.unlink(lock)' "$unused" >"$tmp/silent" &
listener=$!
for _ in $(seq 100); do [ -s "$tmp/silent" ] && break; sleep 0.05; done
[ -s "$tmp/silent" ] || fail "no silent display"
expect_exit "a display that does not answer" "$no_display" "${base[@]}" DISPLAY=":$(cat "$tmp/silent")" "$viewer" --topic 4 "$help_file"
kill "$listener"
wait "$listener" || true
listener=""

source "$(dirname "$0")/../../scripts/xvfb.sh"
start_private_xvfb "$tmp"
xvfb=$XVFB_PID
trace="$tmp/trace"
"${base[@]}" DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb CHROMVIS_HELP_TRACE="$trace" \
  "$viewer" --topic 4 "$help_file" 2>"$tmp/lost-stderr" &
viewer_pid=$!
for _ in $(seq 200); do [ -s "$trace" ] && break; sleep 0.05; done
[ -s "$trace" ] || fail "the help window never showed"
kill "$xvfb"
xvfb=""
status=0
wait "$viewer_pid" || status=$?
[ "$status" -eq 1 ] || fail "display lost: status $status, stderr: $(cat "$tmp/lost-stderr")"
[ "$(cat "$tmp/lost-stderr")" = "$lost" ] || fail "display lost: stderr was: $(cat "$tmp/lost-stderr")"
echo "ok: display lost while the help window shows"
