#!/usr/bin/env bash
# A user starts Chromvis and opens the palette and the About window, with or without a window
# manager, and looks where each of the four windows lies and which of them carry the icon; then
# moves the main window and opens both again, where they must still be centred on the screen.
#   windows_placed.sh PROGRAM MANAGER [SCALE]
# MANAGER: openbox, mutter (GNOME's, as the GNOME session sets it up: modal dialogs attached to
# their parents), kwin (KDE's), xfwm4 (Xfce's), muffin (Cinnamon's) or marco (MATE's), each
# window's outer frame centred within 1 pixel; none, each
# window's inside centred exactly, as there is no frame; gone, as none, with the record of a
# window manager that has gone left on the root window, which the program must not ask anything.
# At SCALE 2 the program draws every logical pixel as two by two on a larger screen. Last, under
# each, a help popup closes on a click on the desktop, after which one click on "Hilfe" opens its
# menu.
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}
manager=${2:?openbox, mutter, kwin, xfwm4, muffin, marco, none or gone}
scale=${3:-1}
if [ "$scale" = 1 ]; then screen_width=1280 screen_height=800; else screen_width=1920 screen_height=1200; fi

start_private_xvfb "$E2E_TMP" "${screen_width}x${screen_height}"
export DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 QT_SCALE_FACTOR=$scale
# The managers' own configuration, not the user's; each runs on a session bus of its own.
export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache" \
  XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/glib-2.0/settings" && mkdir -m 700 "$XDG_RUNTIME_DIR"
case $manager in mutter|kwin|xfwm4|muffin|marco) start_session_bus ;; esac
case $manager in
  openbox) openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 & e2e_track $! ;;
  mutter)
    # GNOME Shell keeps a modal dialog in the middle of its parent; plain mutter does so when told.
    printf '[org/gnome/mutter]\nattach-modal-dialogs=true\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS GSETTINGS_BACKEND=keyfile \
      mutter --x11 --replace --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
    e2e_track $! ;;
  kwin) DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS kwin_x11 --replace >"$E2E_TMP/wm.log" 2>&1 & e2e_track $! ;;
  # Xfce's and MATE's managers composite, as their desktops have them.
  xfwm4)
    DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS xfwm4 --replace --compositor=on >"$E2E_TMP/wm.log" 2>&1 &
    e2e_track $! ;;
  muffin)
    DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS GSETTINGS_BACKEND=keyfile \
      muffin --x11 --replace --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
    e2e_track $! ;;
  marco)
    DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS GSETTINGS_BACKEND=keyfile \
      marco --replace --sm-disable --composite >"$E2E_TMP/wm.log" 2>&1 &
    e2e_track $! ;;
  none) ;;
  gone)
    # The record as a manager leaves it: it names a check window that no longer exists.
    python3 - <<'PY'
import ctypes
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
display = x11.XOpenDisplay(None)
gone = (ctypes.c_long * 1)(0x7FFFFF0)  # no such window
x11.XChangeProperty(display, x11.XDefaultRootWindow(display), x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0),
                    x11.XInternAtom(display, b"WINDOW", 0), 32, 0, gone, 1)
x11.XCloseDisplay(display)
PY
    xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_REQUEST_FRAME_EXTENTS,_NET_FRAME_EXTENTS
    # Whatever the program sends to a window manager goes to the root window; xev sees it.
    xev -root -event substructure >"$E2E_TMP/root-events.log" 2>&1 &
    e2e_track $! ;;
  *) fail "unknown manager $manager" ;;
esac
if [ "$manager" != none ] && [ "$manager" != gone ]; then
  # Running once its check window names itself; then a moment to take over the screen.
  wait_for_manager "${E2E_PIDS[-1]}" "$manager" "$E2E_TMP/wm.log"
  sleep 1
fi
framed=false
case $manager in none|gone) ;; *) framed=true ;; esac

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
    if ! $framed; then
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

# How many X windows the window $1 holds; opening other windows must not add any.
window_tree_size() { xwininfo -tree -id "$1" | grep -c '0x'; }

"$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!

splash=$(wait_for_window "Lade Chromvis 1.1" 10) || fail "no splash window"
expect_centred "$splash" splash
splash_icon=$(window_icon "$splash")
# A splash: typed so (so no task bar lists it) and without the focus.
xprop -id "$splash" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_SPLASH" || fail "the splash is not typed as one"
if $framed; then
  active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # //p')
  [ -z "$active" ] || [ "$((active))" -ne "$splash" ] || fail "the splash took the focus"
fi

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
tree_size=$(window_tree_size "$main")

# Opens the palette and the About window from the main window, wherever it is, and checks that
# both are centred on the screen; $1 says when.
open_both() {
  click_twips "$main" 520 1390                      # "Farbe wählen"
  palette=$(wait_for_window "Farbe auswählen" 10) || fail "no palette window $1"
  expect_centred "$palette" "palette window $1"
  expect_icon "$palette" "palette window" yes
  click_twips "$palette" 520 1290                   # "Abbrechen"
  wait_for_window_gone "Farbe auswählen" 5 || fail "Abbrechen did not close the palette window"

  click_twips "$main" 520 2685                      # "Info"
  about=$(wait_for_window "Info über Chromvis" 10) || fail "no About window $1"
  expect_centred "$about" "About window $1"
  expect_icon "$about" "About window" none
  xdotool key --clearmodifiers Escape
  wait_for_window_gone "Info über Chromvis" 5 || fail "Esc did not close the About window"
}

open_both "at first"
[ "$(window_tree_size "$main")" -eq "$tree_size" ] || fail "the main window's X window tree grew"
xdotool windowmove "$main" $((40 * scale)) $((60 * scale))
sleep 0.5
open_both "after the main window moved"

# A help popup closes on a click on the desktop (a corner no window covers), and that click goes
# nowhere else: one click on "Hilfe" then opens its menu. $1: as it opens, or "held", where another
# client holds the pointer for a moment just as the popup opens, as a window manager may.
popup_closes_on_the_desktop() {
  local holder="" deadline
  if [ "${1:-}" = held ]; then
    python3 "$(dirname "$0")/hold_pointer.py" 0.3 >"$E2E_TMP/holder.log" 2>&1 &
    holder=$!
    e2e_track "$holder"
    deadline=$((SECONDS + 5))
    until grep -q ready "$E2E_TMP/holder.log"; do
      [ $SECONDS -ge $deadline ] && fail "the client to hold the pointer did not start"
      sleep 0.05
    done
  fi
  click_twips "$main" 1447 1927 3                   # "Rotwert", with the right button
  wait_for_window Rotwert 5 >/dev/null || fail "no help popup ${1:-}"
  if [ -n "$holder" ]; then
    end_process "$holder"                               # after it has let go
    echo "the other client's grab: $(tail -n1 "$E2E_TMP/holder.log")"
  fi
  sleep 0.2
  xdotool mousemove --sync $((screen_width - 5)) $((screen_height - 5)) click 1
  wait_for_window_gone Rotwert 2 || fail "the help popup stayed open after a click on the desktop ${1:-}"
  click_twips "$main" 517 2490                      # "Hilfe"
  deadline=$((SECONDS + 5))
  until menu_is_open; do
    [ $SECONDS -ge $deadline ] && fail "one click on Hilfe after the popup closed opened no menu ${1:-}"
    sleep 0.05
  done
  xdotool key --clearmodifiers Escape
  deadline=$((SECONDS + 5))
  while menu_is_open; do
    [ $SECONDS -ge $deadline ] && fail "Esc did not close the help menu"
    sleep 0.05
  done
}
popup_closes_on_the_desktop
popup_closes_on_the_desktop held

if [ "$manager" = gone ]; then
  ! grep -q "_NET_REQUEST_FRAME_EXTENTS" "$E2E_TMP/root-events.log" || fail "the program asked a manager that has gone"
fi
echo "1 passed, 0 failed"
