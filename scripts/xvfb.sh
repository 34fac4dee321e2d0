# Sourced by the scripts and tests that need a private X server.
# start_private_xvfb DIR [WIDTHxHEIGHT]: starts Xvfb on a free display, with its display number
# written into DIR; sets XVFB_PID and XVFB_DISPLAY (":N"). Fails when it does not come up.
start_private_xvfb() {
  local dir=$1 size=${2:-1280x800}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 3>"$dir/display" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not start." >&2; return 1; }
  XVFB_DISPLAY=":$(cat "$dir/display")"
}
