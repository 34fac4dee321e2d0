# Shared by the end-to-end tests: a private X server, the real program, and a user's hands.
set -euo pipefail

E2E_TMP=$(mktemp -d)
XVFB_PID=""
APP_PID=""

e2e_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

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
