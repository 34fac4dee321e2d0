#!/usr/bin/env bash
# The real program in a Wayland session as GNOME's looks to it, under a private headless Weston
# with Xwayland: with no platform chosen it comes up through X, its windows are X windows there,
# a right click on "Rotwert" shows the popup as a window of the program itself at the mouse, and
# F1's help window comes through X as well; KDE's session comes through X too. Weston's own
# session, where the X server is not told where Weston draws the X windows, a platform the user
# chose (QT_QPA_PLATFORM=wayland) and a session without X stay on Wayland.
#   through_xwayland.sh CHROMVIS
# Exits 77 (ctest's skip) when Weston or Xwayland is missing or cannot start here.
set -uo pipefail
program=$1

skip() { echo "SKIP: $*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v weston >/dev/null || skip "weston is not installed"
command -v Xwayland >/dev/null || skip "Xwayland is not installed"

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket="chromvis-x-$$"
weston_pid="" pids=()
source "$(dirname "$0")/../support/processes.sh"
cleanup() {
  local pid
  for pid in "${pids[@]}" "$weston_pid"; do end_process "$pid"; done
  rm -rf "$runtime"
}
trap 'cleanup || true' EXIT

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
  --width=1280 --height=800 --use-pixman --xwayland --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!
x_display=""
for _ in $(seq 200); do
  x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" 2>/dev/null)
  [ -S "$runtime/$socket" ] && [ -n "$x_display" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2 2>/dev/null; skip "weston could not start"; }
  sleep 0.05
done
[ -S "$runtime/$socket" ] && [ -n "$x_display" ] || { cat "$runtime/weston.log" >&2; skip "weston offered no Xwayland"; }
export DISPLAY=$x_display

# GNOME's session on Wayland, as a program started from its desktop sees it.
session=(env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
         WAYLAND_DISPLAY="$socket" DISPLAY="$x_display" LC_ALL=C.UTF-8)

# The Qt platform plugin process $1 has loaded, once it has loaded one (on a loaded machine with
# two processors that took more than 10 s). Only a plugin's code counts: while Qt looks for its
# platform it maps each plugin's file for a moment to read its metadata.
platform_of() {
  local plugin
  for _ in $(seq 600); do
    plugin=$(grep -E -o ' r-xp .*platforms/libq[a-z-]*\.so' "/proc/$1/maps" 2>/dev/null | grep -o 'libq[a-z-]*\.so' | head -n1)
    [ -n "$plugin" ] && { echo "${plugin%.so}"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits for a mapped X window named exactly $1, of process $2 if given; prints its id.
wait_for_x_window() {
  local id
  for _ in $(seq 400); do
    id=$(xdotool search --all --onlyvisible ${2:+--pid "$2"} --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

absolute() { xwininfo -id "$1" | awk -F: -v what="$2" '$1 ~ what {print $2 + 0}'; }

# Xwayland 22 takes XTEST's relative moves only: from where the pointer is to ($1, $2).
move_pointer() {
  local X Y
  eval "$(xdotool getmouselocation --shell)"
  xdotool mousemove_relative -- $(($1 - X)) $(($2 - Y))
  eval "$(xdotool getmouselocation --shell)"
  [ "$X,$Y" = "$1,$2" ] || fail "the pointer went to $X,$Y, not $1,$2"
}

# --- Through X: the platform, the windows, the popup, the help window.
"${session[@]}" "$program" >"$runtime/x.log" 2>&1 &
app=$!
pids+=("$app")
[ "$(platform_of "$app")" = libqxcb ] || fail "the program chose $(platform_of "$app"), not X"
main=$(wait_for_x_window Chromvis "$app") || fail "no main window on the Xwayland display $x_display"
# Weston's window manager takes the window into its frame, and may place it, after it has first
# shown: its position is read once it has stayed put for a moment.
at="" settled=""
for _ in $(seq 100); do
  now="$(absolute "$main" "Absolute upper-left X") $(absolute "$main" "Absolute upper-left Y")"
  parent=$(xwininfo -children -id "$main" | awk '/Parent window id/ {print $4}')
  [ "$now" = "$at" ] && [ "$parent" != "$(xwininfo -root | awk '/Window id/ {print $4}')" ] && { settled=1; break; }
  at=$now
  sleep 0.3
done
[ -n "$settled" ] || fail "the main window did not settle"
read -r left top <<<"$at"

move_pointer $((left + 1447 / 15)) $((top + 1927 / 15))  # "Rotwert"
[ -z "$(xdotool search --all --onlyvisible --pid "$app" --name '^Rotwert$' 2>/dev/null)" ] || fail "a popup before the click"
xdotool click 3
popup=$(wait_for_x_window Rotwert "$app") || fail "a right click on \"Rotwert\" showed no popup of the program"
xwininfo -id "$popup" | grep -q "Override Redirect State: yes" || fail "the popup is a managed window"
popup_at="$(absolute "$popup" "Absolute upper-left X"),$(absolute "$popup" "Absolute upper-left Y")"
[ "$popup_at" = "$((left + 1447 / 15)),$((top + 1927 / 15))" ] || fail "the popup is at $popup_at, not at the mouse"
xdotool key Escape
for _ in $(seq 100); do xwininfo -id "$popup" | grep -q IsUnMapped && break; sleep 0.05; done
xwininfo -id "$popup" | grep -q IsUnMapped || fail "Esc left the popup open"

# Sent to the main window itself: headless Weston has no seat, so the X focus is wherever its
# window manager last left it (PointerRoot, and after a click at times None, where a key goes to
# no window at all; sent to the X focus, F1 was lost in 2 of 30 runs under load).
xdotool key --window "$main" F1
help=$(wait_for_x_window 'Chromvis-Hilfe – Inhalt') || fail "F1 brought no help window on the Xwayland display"
pids+=("$(xdotool getwindowpid "$help")")
[ "$(platform_of "${pids[-1]}")" = libqxcb ] || fail "the help viewer did not come through X"
echo "ok: through X"
for pid in "${pids[@]}"; do end_process "$pid"; done
pids=()

"${session[@]}" XDG_CURRENT_DESKTOP=KDE "$program" >"$runtime/kde.log" 2>&1 &
pids+=("$!")
[ "$(platform_of "$!")" = libqxcb ] || fail "in KDE's session the program chose $(platform_of "$!"), not X"
end_process "$!"
echo "ok: KDE's session through X"

# --- Weston's session, the user's choice, and a session without X, stay on Wayland.
wayland=("${session[@]}" QT_IM_MODULE=none)  # Qt 6.4 and a compositor without a keyboard
for how in "env -u XDG_CURRENT_DESKTOP" "QT_QPA_PLATFORM=wayland" "env -u DISPLAY"; do
  # shellcheck disable=SC2086  # $how is words
  "${wayland[@]}" $how "$program" >"$runtime/wayland.log" 2>&1 &
  app=$!
  pids+=("$app")
  [ "$(platform_of "$app")" = libqwayland-generic ] || fail "with $how the program chose $(platform_of "$app")"
  sleep 2  # the splash, and no X window either
  [ -z "$(xdotool search --all --pid "$app" --name "" 2>/dev/null)" ] || fail "with $how the program made X windows"
  kill -0 "$app" 2>/dev/null || fail "with $how the program ended: $(cat "$runtime/wayland.log")"
  echo "ok: on Wayland with $how"
done
echo "5 passed, 0 failed"
