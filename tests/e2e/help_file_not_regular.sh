#!/usr/bin/env bash
# A help file that is no regular file, here a FIFO without a writer beside the program, is
# refused as a missing one: a right click shows no popup and the program goes on, F1 brings the
# viewer's page that the help is not available, and SIGTERM ends the program with status 0.
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}
build_dir=$(cd "$(dirname "$program")" && pwd)

# The program looks for its help file beside itself, where the system says its executable lies:
# so a copy of it, not a link. The viewer is found beside the program, and may be a link.
app_dir="$E2E_TMP/app"
mkdir "$app_dir"
cp "$program" "$app_dir/chromvis"
ln -s "$build_dir/chromvis-help" "$app_dir/chromvis-help"
cp "$build_dir/chromvis.hlp" "$app_dir/chromvis.hlp"

VIEWER_PID=""
# A reader still waiting in its open of the FIFO goes on with an empty file, so that a program
# or viewer that blocks there still ends with its display when this test fails.
cleanup() {
  if [ -p "$app_dir/chromvis.hlp" ]; then exec 3<>"$app_dir/chromvis.hlp"; exec 3>&-; fi
  e2e_cleanup
}
trap cleanup EXIT

start_display
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"  # a viewer of our own, not one already running
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$app_dir/chromvis" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
APP_PID=$!
main=$(wait_for_window "Chromvis" 10) || fail "no main window"

windows_of_program() { xdotool search --onlyvisible --pid "$APP_PID" "" 2>/dev/null | sort || true; }
new_windows() { comm -13 <(echo "$1") <(windows_of_program) | grep -c . || true; }

# With the file as it ships, the right click on "Rotwert" brings its popup: the click lands.
before=$(windows_of_program)
click_twips "$main" 1447 1927 3
for _ in $(seq 200); do [ "$(new_windows "$before")" -gt 0 ] && break; sleep 0.05; done
[ "$(new_windows "$before")" -eq 1 ] || fail "no popup with the help file as it ships"
xdotool key Escape
for _ in $(seq 200); do [ "$(new_windows "$before")" -eq 0 ] && break; sleep 0.05; done
[ "$(new_windows "$before")" -eq 0 ] || fail "Escape left the popup open"

# A FIFO in its place. Input after the right click is taken in order: once the color shows, the
# click has been dealt with.
rm "$app_dir/chromvis.hlp"
mkfifo "$app_dir/chromvis.hlp"
click_twips "$main" 1447 1942 3  # a pixel lower: --sync waits for a move
click_twips "$main" 1400 1600  # the red box
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "255"
deadline=$((SECONDS + 10))
until [ "$(pixel_twips "$main" 5400 3000)" = "255,0,0" ]; do
  [ $SECONDS -lt $deadline ] || fail "the program stopped answering after a right click with a FIFO as its help file"
  sleep 0.1
done
[ "$(new_windows "$before")" -eq 0 ] || fail "a popup showed with a FIFO as the help file"

xdotool key F1
viewer=$(wait_for_window "Hilfe nicht verfügbar" 10) || fail "F1 brought no viewer page that the help is not available"
VIEWER_PID=$(xdotool getwindowpid "$viewer")

kill -TERM "$APP_PID"
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$APP_PID" 2>/dev/null && fail "SIGTERM did not end the program"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "status $status after SIGTERM"

# The viewer outlives the program, as it should; here it goes with the test.
kill "$VIEWER_PID"
for _ in $(seq 100); do kill -0 "$VIEWER_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$VIEWER_PID" 2>/dev/null && fail "the viewer did not end on SIGTERM"
VIEWER_PID=""
echo "1 passed, 0 failed"
