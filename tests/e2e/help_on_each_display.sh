#!/usr/bin/env bash
# One user runs the program on two X displays: F1 on each shows the help window on that same
# display, from a viewer of that display, which the next F1 there finds again.
#   help_on_each_display.sh CHROMVIS
source "$(dirname "$0")/e2e_lib.sh"
program=$1
servers=() programs=() viewers=()
end() {
  local pid
  for pid in "${programs[@]}" "${viewers[@]}" "${servers[@]}"; do end_process "$pid"; done
  e2e_cleanup
}
trap 'end || true' EXIT
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

displays=()
for name in first second; do
  mkdir "$E2E_TMP/$name"
  start_private_xvfb "$E2E_TMP/$name"
  servers+=("$XVFB_PID")
  displays+=("$XVFB_DISPLAY")
done

# press_f1 DISPLAY: F1 in the main window there; prints the pid of the help window's viewer.
press_f1() {
  local main help
  main=$(DISPLAY=$1 wait_for_window Chromvis 20) || fail "no main window on $1"
  DISPLAY=$1 xdotool mousemove 0 0  # so that the click's move happens, which --sync waits for
  DISPLAY=$1 click_twips "$main" 1400 1600  # the focus into the red box
  DISPLAY=$1 xdotool key F1
  help=$(DISPLAY=$1 wait_for_window 'Chromvis-Hilfe – Inhalt' 15) || fail "F1 on $1 showed no help window there"
  DISPLAY=$1 xdotool getwindowpid "$help"
}

for display in "${displays[@]}"; do
  DISPLAY=$display "$program" &
  programs+=("$!")
  viewers+=("$(press_f1 "$display")")
done
[ "${viewers[0]}" != "${viewers[1]}" ] || fail "one viewer serves both displays"
for i in 0 1; do
  socket="$XDG_RUNTIME_DIR/chromvis-help-xcb:${displays[$i]}"
  [ -S "$socket" ] || fail "no socket $socket: $(ls "$XDG_RUNTIME_DIR")"
  # The help window closed, F1 again: the same viewer shows it, on the same display.
  help=$(DISPLAY=${displays[$i]} wait_for_window 'Chromvis-Hilfe – Inhalt')
  DISPLAY=${displays[$i]} xdotool windowfocus --sync "$help" key ctrl+w
  DISPLAY=${displays[$i]} wait_for_window_gone 'Chromvis-Hilfe – Inhalt' || fail "Ctrl+W left the help window open"
  again=$(press_f1 "${displays[$i]}")
  [ "$again" = "${viewers[$i]}" ] || fail "the second F1 on ${displays[$i]} came from viewer $again, not ${viewers[$i]}"
  [ "$(DISPLAY=${displays[$i]} xdotool search --onlyvisible --name '^Chromvis-Hilfe' | wc -l)" -eq 1 ] ||
    fail "more than one help window on ${displays[$i]}"
done
echo "1 passed, 0 failed"
