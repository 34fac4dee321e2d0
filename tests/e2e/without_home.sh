#!/usr/bin/env bash
# Started with HOME unset, the program works as usual: the main window converts, the palette
# picks, the About window opens and closes, "Beenden" ends it, and it says nothing on stderr.
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}

start_display
mkdir -m 700 "$E2E_TMP/runtime"
# Only HOME goes: the sanitizers' settings of the test run stay. Fontconfig gets a cache of the
# test's own, or where the system's cache is stale (a build chroot) it says so on stderr.
env -u HOME XDG_RUNTIME_DIR="$E2E_TMP/runtime" XDG_CACHE_HOME="$E2E_TMP/cache" "$program" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
APP_PID=$!

main=$(wait_for_window "Chromvis" 10) || fail "no main window"
click_twips "$main" 1400 1600                    # the red box
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "255"
expect_pixel_twips "$main" 5400 3000 "255,0,0"

click_twips "$main" 400 1290                     # "Farbe wählen"
palette=$(wait_for_window "Farbe auswählen" 10) || fail "no palette window"
click_twips "$palette" 1400 1250                 # the top-left cell, black
wait_for_window_gone "Farbe auswählen" 5 || fail "the palette stayed after a pick"
expect_pixel_twips "$main" 5400 3000 "0,0,0"

click_twips "$main" 400 2690                     # "Info"
about=$(wait_for_window "Info über Chromvis" 10) || fail "no About window"
click_twips "$about" 3890 3625                   # "OK"
wait_for_window_gone "Info über Chromvis" 5 || fail "the About window stayed after OK"

click_twips "$main" 1700 4760                    # "Beenden"
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end on Beenden"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "status $status"
[ ! -s "$E2E_TMP/err" ] || fail "it said on stderr: $(cat "$E2E_TMP/err")"
echo "1 passed, 0 failed"
