# Shared by the end-to-end tests: a private X server, the real program, and a user's hands.
set -euo pipefail

E2E_TMP=$(mktemp -d)
XVFB_PID=""
APP_PID=""
VIEWER_PID=""
E2E_PIDS=()

source "$(dirname "${BASH_SOURCE[0]}")/../support/processes.sh"

# Background processes that the cleanup ends, the last started first, after the program and its
# help viewer and before the X server.
e2e_track() { E2E_PIDS+=("$@"); }

# The program first, while its display is still there (else it would end for the lost display
# and say so), then the help viewer it started, the tracked helpers, and the X server last.
e2e_cleanup() {
  local i
  end_process "$APP_PID"
  end_process "$VIEWER_PID"
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do end_process "${E2E_PIDS[i]}"; done
  end_process "$XVFB_PID"
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits until the window manager started as process $1 (called $2, its output in file $3) runs:
# its check window names itself. One that ends first fails the test with its output and status;
# one that is still starting after 30 s, too.
wait_for_manager() {
  local deadline=$((SECONDS + 30)) check status
  while :; do
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check" && return 0
    if process_gone "$1"; then
      status=0
      wait "$1" 2>/dev/null || status=$?
      cat "$3" >&2
      fail "$2 ended as it started (status $status)"
    fi
    [ $SECONDS -ge $deadline ] && { cat "$3" >&2; fail "$2 did not start within 30 s"; }
    sleep 0.05
  done
}

# Starts a session bus of this test's own, ended by the cleanup, and sets E2E_BUS_ADDRESS;
# dbus-run-session would end with its child and leave the bus running.
start_session_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_TMP/bus-address" >/dev/null 2>&1 &
  e2e_track $!
  for _ in $(seq 100); do
    [ -s "$E2E_TMP/bus-address" ] && break
    sleep 0.05
  done
  [ -s "$E2E_TMP/bus-address" ] || fail "no session bus"
  E2E_BUS_ADDRESS=$(head -n1 "$E2E_TMP/bus-address")
}

# Starts Xvfb on a free display and exports DISPLAY.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

start_display() {
  start_private_xvfb "$E2E_TMP"
  export DISPLAY=$XVFB_DISPLAY
  export QT_QPA_PLATFORM=xcb
  export LC_ALL=C.UTF-8
}

# Waits up to $2 seconds for a visible window named exactly $1; prints its id.
wait_for_window() {
  local deadline=$((SECONDS + ${2:-10})) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits until no visible window named $1 is left.
wait_for_window_gone() {
  local deadline=$((SECONDS + ${2:-10}))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# Whether a popup menu is mapped: a viewable override-redirect window of the program's.
menu_is_open() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ && /"chromvis"/ {print $1}'); do
    xwininfo -id "$id" | grep -q "Map State: IsViewable" || continue
    xwininfo -id "$id" | grep -q "Override Redirect State: yes" && return 0
  done
  return 1
}

# Window origin (x y), the top-left corner of its inside, in screen pixels. Read with xwininfo:
# under a window manager, xdotool adds the frame's offset once more.
window_origin() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ {x = $2 + 0} /Absolute upper-left Y/ {y = $2 + 0}
    END {print x, y}'
}

# Clicks at twips ($2, $3) inside window $1, with button $4 (default 1); a whole-numbered
# QT_SCALE_FACTOR makes each twip that many times larger on the screen.
click_twips() {
  local origin x y scale=${QT_SCALE_FACTOR:-1}
  origin=($(window_origin "$1"))
  x=$((origin[0] + $2 * scale / 15))
  y=$((origin[1] + $3 * scale / 15))
  xdotool mousemove --sync "$x" "$y" click "${4:-1}"
}

# The color "r,g,b" of the screen pixel at twips ($2, $3) inside window $1.
pixel_twips() {
  local origin x y
  origin=($(window_origin "$1"))
  x=$((origin[0] + $2 / 15))
  y=$((origin[1] + $3 / 15))
  import -window root "$E2E_TMP/shot.png"
  convert "$E2E_TMP/shot.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:
}

# Polls pixel_twips until it gives $4, for up to 5 seconds.
expect_pixel_twips() {
  local got deadline=$((SECONDS + 5))
  while :; do
    got=$(pixel_twips "$1" "$2" "$3")
    [ "$got" = "$4" ] && return 0
    [ $SECONDS -ge $deadline ] && fail "pixel at twips $2,$3 is $got, expected $4"
    sleep 0.1
  done
}
