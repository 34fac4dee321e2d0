#!/usr/bin/env bash
# A user starts Chromvis, waits for the splash and the main window, types a red component,
# presses "HTML-Code", then types a code and presses "RGB-Wert", and looks at the preview.
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}

start_display
"$program" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!

splash=$(wait_for_window "Lade Chromvis 1.1" 10) || fail "no splash window"
main=$(wait_for_window "Chromvis" 10) || fail "no main window after the splash"
wait_for_window_gone "Lade Chromvis 1.1" 5 || fail "the splash window stayed"
[ -n "$splash" ]

# The preview starts black.
expect_pixel_twips "$main" 5400 3000 "0,0,0"

# Red component: select its text and type over it, then build the code.
click_twips "$main" 1400 1600
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "255"
expect_pixel_twips "$main" 5400 3000 "255,0,0"   # the preview follows the component at once
click_twips "$main" 1700 3650                    # "HTML-Code"
expect_pixel_twips "$main" 5400 3000 "255,0,0"

# A code in lower case, converted back into components.
click_twips "$main" 2400 2800
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "#00ff80"
click_twips "$main" 3100 3650                    # "RGB-Wert"
expect_pixel_twips "$main" 5400 3000 "0,255,128"

# "Beenden" ends the program.
click_twips "$main" 1700 4760
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end on Beenden"
APP_PID=""
echo "1 passed, 0 failed"
