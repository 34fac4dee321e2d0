#!/usr/bin/env bash
# A user starts Chromvis and opens the palette and the About window, with or without a window
# manager, and looks where each of the four windows lies and which of them carry the icon.
#   windows_placed.sh PROGRAM openbox [SCALE]   each window's outer frame centred within 1 pixel
#   windows_placed.sh PROGRAM none               each window's inside centred exactly, as there is no frame
# At SCALE 2 the program draws every logical pixel as two by two on a larger screen.
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}
manager=${2:?openbox or none}
scale=${3:-1}
if [ "$scale" = 1 ]; then screen_width=1280 screen_height=800; else screen_width=1920 screen_height=1200; fi

start_private_xvfb "$E2E_TMP" "${screen_width}x${screen_height}"
export DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 QT_SCALE_FACTOR=$scale
if [ "$manager" = openbox ]; then
  # Debian's own configuration and theme, not the user's.
  export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache"
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  WM_PID=$!
  trap 'kill "$WM_PID" 2>/dev/null || true; e2e_cleanup' EXIT
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"
fi

# The frame's left, right, top and bottom widths around window $1; none without a manager.
frame_extents() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  echo "${extents:-0,0,0,0}" | tr ',' ' '
}

# Checks that window $1 (called $2) is centred: its outer frame within 1 pixel under a window
# manager, its inside exactly without one. The manager may still be framing it: poll a while.
expect_centred() {
  local deadline=$((SECONDS + 5)) x y w h l r t b dx dy
  while :; do
    read -r x y < <(window_origin "$1")
    eval "$(xwininfo -id "$1" | awk -F: '/^ *Width/ {print "w=" $2 + 0} /^ *Height/ {print "h=" $2 + 0}')"
    read -r l r t b < <(frame_extents "$1")
    if [ "$manager" = none ]; then
      [ "$l$r$t$b" = 0000 ] || fail "$2 has a frame ($l $r $t $b) without a window manager"
      [ "$x" -eq $(( (screen_width - w) / 2 )) ] && [ "$y" -eq $(( (screen_height - h) / 2 )) ] && return 0
    elif [ $((l + r + t + b)) -gt 0 ] || [ "$2" = splash ]; then
      # Twice the distance between the outer frame's middle and the screen's middle.
      dx=$(( 2 * (x - l) + w + l + r - screen_width ))
      dy=$(( 2 * (y - t) + h + t + b - screen_height ))
      [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && return 0
    fi
    [ $SECONDS -ge $deadline ] && fail "$2 is not centred: inside ${w}x${h} at $x,$y, frame $l $r $t $b"
    sleep 0.05
  done
}

# A digest of the icon that window $1 hands to the window manager; "none" when it has none.
window_icon() {
  local icon
  icon=$(xprop -id "$1" -notype _NET_WM_ICON 2>/dev/null || true)
  case $icon in
    *"not found"*|"") echo none ;;
    *) echo "$icon" | md5sum | cut -d' ' -f1 ;;
  esac
}

# Checks whether window $1 (called $2) carries the program's icon, that of the main window: $3
# is yes or none (no icon at all).
expect_icon() {
  local icon
  icon=$(window_icon "$1")
  if [ "$3" = yes ]; then
    [ "$icon" = "$program_icon" ] || fail "$2 does not carry the program's icon"
  else
    [ "$icon" = none ] || fail "$2 has a window icon"
  fi
}

"$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!

splash=$(wait_for_window "Lade Chromvis 1.1" 10) || fail "no splash window"
expect_centred "$splash" splash
splash_icon=$(window_icon "$splash")

main=$(wait_for_window "Chromvis" 10) || fail "no main window after the splash"
wait_for_window_gone "Lade Chromvis 1.1" 5 || fail "the splash window stayed"
expect_centred "$main" "main window"
icon_sizes=$(xprop -id "$main" _NET_WM_ICON | grep -c "Icon (" || true)
[ "$icon_sizes" -ge 4 ] || fail "the main window lacks the program's icon"
program_icon=$(window_icon "$main")
# The splash is gone by now; what it carried was read while it showed. Openbox puts a stand-in
# icon of its own on it, which is not the program's.
[ "$splash_icon" != "$program_icon" ] || fail "the splash carries the program's icon"
[ "$manager" = openbox ] || [ "$splash_icon" = none ] || fail "the splash has a window icon"

click_twips "$main" 520 1390                      # "Farbe wählen"
palette=$(wait_for_window "Farbe auswählen" 10) || fail "no palette window"
expect_centred "$palette" "palette window"
expect_icon "$palette" "palette window" yes
click_twips "$palette" 520 1290                   # "Abbrechen"
wait_for_window_gone "Farbe auswählen" 5 || fail "Abbrechen did not close the palette window"

click_twips "$main" 520 2685                      # "Info"
about=$(wait_for_window "Info über Chromvis" 10) || fail "no About window"
expect_centred "$about" "About window"
expect_icon "$about" "About window" none
xdotool key --clearmodifiers Escape
wait_for_window_gone "Info über Chromvis" 5 || fail "Esc did not close the About window"

echo "1 passed, 0 failed"
