#!/usr/bin/env bash
# The program closed from outside as desktops do it, whatever is open at that moment: a task
# bar's or a window manager's close request (wmctrl through openbox), the session's end
# (SIGTERM), and a user's double click on a color that lies over "Beenden". Each case starts
# the program afresh and checks how it ended: status 0 where it ends, still running where the
# close is refused.
#   closed_from_outside.sh PROGRAM [CASE...]     (cases: menu about-menu about sigterm double-click)
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}
shift
cases=("${@:-menu about-menu about sigterm double-click}")
start_display
export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
e2e_track $!
wait_for_manager $! openbox "$E2E_TMP/openbox.log"

MAIN=""
start_program() {
  "$program" >"$E2E_TMP/program.log" 2>&1 &
  APP_PID=$!
  MAIN=$(wait_for_window Chromvis 10) || fail "no main window"
  sleep 0.3
}

# Waits up to 10 s for the program to end; fails unless it ended with status $1.
expect_ended_with() {
  local deadline=$((SECONDS + 10)) status
  while kill -0 "$APP_PID" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      cat "$E2E_TMP/program.log" >&2
      menu_is_open && echo "A popup menu is still open." >&2
      xwininfo -root -children | grep '"chromvis"' >&2 || true
      fail "$2: the program is still running"
    fi
    sleep 0.05
  done
  status=0
  wait "$APP_PID" || status=$?
  APP_PID=""
  [ "$status" -eq "$1" ] || { cat "$E2E_TMP/program.log" >&2; fail "$2: ended with status $status, not $1"; }
}

expect_running() {
  sleep 0.5
  kill -0 "$APP_PID" 2>/dev/null || { cat "$E2E_TMP/program.log" >&2; fail "$1: the program ended"; }
}

open_help_menu() {
  click_twips "$MAIN" 517 2490
  local deadline=$((SECONDS + 5))
  until menu_is_open; do [ $SECONDS -ge $deadline ] && fail "the help menu did not open"; sleep 0.05; done
}

# The help menu is open when the task bar closes the main window: menu and program end, 0.
case_menu() {
start_program
open_help_menu
wmctrl -i -c "$MAIN"
expect_ended_with 0 "closed while the help menu was open"
}

# About with its menu open, About closed from outside, then the main window: 0.
case_about-menu() {
start_program
click_twips "$MAIN" 517 2685
ABOUT=$(wait_for_window "Info über Chromvis" 5) || fail "no About window"
click_twips "$ABOUT" 2572 3625
sleep 0.3
menu_is_open || fail "the About window's menu did not open"
wmctrl -i -c "$ABOUT"
wait_for_window_gone "Info über Chromvis" 5 || fail "the About window stayed open"
wmctrl -i -c "$MAIN"
expect_ended_with 0 "About's menu, About, then the main window closed"
}

# While About is open the main window takes no close: it stays, and ends after OK.
case_about() {
start_program
click_twips "$MAIN" 517 2685
ABOUT=$(wait_for_window "Info über Chromvis" 5) || fail "no About window"
wmctrl -i -c "$MAIN"
expect_running "closed from outside while About was open"
wait_for_window "Info über Chromvis" 1 >/dev/null || fail "the About window went"
click_twips "$ABOUT" 3892 3625
wait_for_window_gone "Info über Chromvis" 5 || fail "OK did not close About"
wmctrl -i -c "$MAIN"
expect_ended_with 0 "closed once About was closed"
}

# The session ends (SIGTERM) while the palette, the About window or the help menu is open.
case_sigterm() {
for case in palette about menu; do
  start_program
  case $case in
    palette) click_twips "$MAIN" 517 1387; wait_for_window "Farbe auswählen" 5 >/dev/null || fail "no palette" ;;
    about) click_twips "$MAIN" 517 2685; wait_for_window "Info über Chromvis" 5 >/dev/null || fail "no About" ;;
    menu) open_help_menu ;;
  esac
  kill -TERM "$APP_PID"
  expect_ended_with 0 "SIGTERM with the $case open"
done
}

# A double click on a color of the palette that lies over "Beenden": the first click picks,
# the second must not end the program. A single click on "Beenden" afterwards ends it.
case_double-click() {
start_program
read -r mx my < <(window_origin "$MAIN")
# Near the right end of "Beenden", where the palette, centred, covers it with its grid's first column.
exit_x=$((mx + (1080 + 1215 - 90) / 15)) exit_y=$((my + (4590 + 175) / 15))
click_twips "$MAIN" 517 1387
PALETTE=$(wait_for_window "Farbe auswählen" 5) || fail "no palette"
read -r px py < <(window_origin "$PALETTE")
gx=$((exit_x - px - 1320 / 15)) gy=$((exit_y - py - 1200 / 15))
[ "$gx" -gt 0 ] && [ "$gx" -lt $((3690 / 15)) ] && [ "$gy" -gt 0 ] && [ "$gy" -lt $((4860 / 15)) ] \
  || fail "\"Beenden\" does not lie under the palette's grid here ($gx,$gy)"
xdotool mousemove --sync "$exit_x" "$exit_y" click --repeat 2 --delay 80 1
wait_for_window_gone "Farbe auswählen" 5 || fail "the pick did not close the palette"
expect_running "double click on a color over \"Beenden\""
sleep 1
xdotool mousemove --sync "$exit_x" "$exit_y" click 1
expect_ended_with 0 "a single click on \"Beenden\""
}

for each in ${cases[*]}; do "case_$each"; echo "PASS $each"; done
