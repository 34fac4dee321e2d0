#!/usr/bin/env bash
# Runs the command given under a private, headless Weston and ends the compositor after it.
#   run_under_weston.sh [--as-started] COMMAND...
# The command runs on Wayland; with --as-started, Weston offers Xwayland as its session does and
# the command gets DISPLAY and no platform, so that it chooses one as the program does.
# Exits 77 (ctest's skip) when Weston (or Xwayland) is missing or cannot start here; anything
# else is the command's own status.
set -uo pipefail

skip() { echo "SKIP: $*" >&2; exit 77; }

as_started=""
[ "${1:-}" = --as-started ] && { as_started=1; shift; }
command -v weston >/dev/null || skip "weston is not installed"
[ -z "$as_started" ] || command -v Xwayland >/dev/null || skip "Xwayland is not installed"

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket="chromvis-test-$$"
weston_pid=""
source "$(dirname "$0")/../support/processes.sh"
cleanup() {
  end_process "$weston_pid"
  rm -rf "$runtime"
}
trap cleanup EXIT

# No config of the user's, no idle blanking, pixman so that the screen holds real pixels,
# and --debug so that weston-screenshooter may read them.
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --no-config --width=1280 --height=800 --use-pixman --debug ${as_started:+--xwayland} \
  --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!

x_display=""
for _ in $(seq 200); do
  [ -n "$as_started" ] && x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" 2>/dev/null)
  [ -S "$runtime/$socket" ] && { [ -z "$as_started" ] || [ -n "$x_display" ]; } && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2 2>/dev/null; skip "weston could not start"; }
  sleep 0.05
done
[ -S "$runtime/$socket" ] || { cat "$runtime/weston.log" >&2 2>/dev/null; skip "weston opened no socket"; }
[ -z "$as_started" ] || [ -n "$x_display" ] || { cat "$runtime/weston.log" >&2; skip "weston offered no Xwayland"; }
if [ -n "$as_started" ]; then
  # Weston's own session, as a program started there sees it.
  platform=(env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP -u SWAYSOCK DISPLAY="$x_display" XDG_SESSION_TYPE=wayland)
else
  platform=(env QT_QPA_PLATFORM=wayland)
fi

# Headless Weston has no seat, and Qt 6.4's text-input support dereferences the missing
# keyboard on the first key; no input method is wanted here anyway.
run() {
  "${platform[@]}" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_IM_MODULE=none LC_ALL=C.UTF-8 "$@" \
    2>&1 | tee "$runtime/output"
}
run "$@"
status=$?
# Qt 6.4's Wayland client can destroy a frame callback twice when a window hides while a
# frame is under way (a race between its event thread and ours; fixed in later Qt). It is
# rare and not ours; one more run tells it from a fault of the program, which repeats.
if [ "$status" -ne 0 ] && grep -q "wl_proxy_unref: Assertion" "$runtime/output"; then
  echo "Qt's Wayland client hit its frame-callback race; running once more." >&2
  run "$@"
  status=$?
fi
exit "$status"
