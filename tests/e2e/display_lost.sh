#!/usr/bin/env bash
# The X server ends while the program runs: once with the main window alone, once with the
# palette window open over it. The program ends with status 1 and one line on standard error.
# And the other way round: a message logged after the application has gone, with the display
# still there, is no lost display (message_after_application).
source "$(dirname "$0")/e2e_lib.sh"
program=${1:?path of the chromvis executable}
late_message=${2:?path of message_after_application}
expected="chromvis: Verbindung zur Anzeige verloren – the connection to the display was lost."
mkdir -m 700 "$E2E_TMP/runtime"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"

# $1: what is open when the server ends ("main" or "palette").
lose_display_with() {
  start_display
  "$program" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  APP_PID=$!
  main=$(wait_for_window "Chromvis" 10) || fail "$1: no main window"
  if [ "$1" = palette ]; then
    click_twips "$main" 400 1290  # "Farbe wählen"
    wait_for_window "Farbe auswählen" 10 >/dev/null || fail "$1: no palette window"
  fi
  kill "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  local status=0
  timeout 10 tail --pid="$APP_PID" -f /dev/null || fail "$1: the program still runs without its display"
  wait "$APP_PID" || status=$?
  APP_PID=""
  [ "$status" -eq 1 ] || fail "$1: status $status, standard error: $(cat "$E2E_TMP/err")"
  [ "$(cat "$E2E_TMP/err")" = "$expected" ] || fail "$1: standard error was: $(cat "$E2E_TMP/err")"
  rm -f "$E2E_TMP/display"
}

lose_display_with main
lose_display_with palette

start_display
status=0
"$late_message" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
[ "$status" -eq 0 ] || fail "a message after the application: status $status, standard error: $(cat "$E2E_TMP/err")"
grep -q "a message after the application has gone" "$E2E_TMP/err" ||
  fail "a message after the application was not shown: $(cat "$E2E_TMP/err")"
echo "3 passed, 0 failed"
