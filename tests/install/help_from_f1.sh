# Shared by the install tests, after e2e_lib.sh: starts an installed program from another
# working directory, presses F1 in its main window and expects the help viewer of the same
# tree on the help file's contents page (without the file it would show "Hilfe nicht
# verfügbar"). Leaves the viewer's pid in VIEWER_PID for the caller's cleanup.
# Usage: expect_help_from_f1 <path to bin/chromvis> <path to the tree's chromvis-help>
VIEWER_PID=""

expect_help_from_f1() {
  local program=$1 expected_viewer=$2 main help viewer file
  start_display
  # The help viewer's socket goes into this test's own directory, away from any running viewer.
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$E2E_TMP/elsewhere"
  (cd "$E2E_TMP/elsewhere" && exec "$program") &
  APP_PID=$!
  main=$(wait_for_window Chromvis 20) || fail "the installed program showed no main window"
  click_twips "$main" 1400 1600  # the focus into the red box: F1 works whatever has it
  xdotool key F1
  help=$(wait_for_window 'Chromvis-Hilfe – Inhalt' 15) || fail "F1 opened no help window with the help's contents"
  VIEWER_PID=$(xdotool getwindowpid "$help")
  viewer=$(readlink "/proc/$VIEWER_PID/exe")
  [ "$viewer" = "$expected_viewer" ] || fail "the help came from $viewer"
  # Asked for the help file beside the program, the link into share/.
  file=$(tr '\0' '\n' <"/proc/$VIEWER_PID/cmdline" | tail -n 1)
  [ "$file" = "${expected_viewer%/*}/chromvis.hlp" ] || fail "the help viewer was given $file"
  MAIN_WINDOW=$main
}
