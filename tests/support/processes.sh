# Sourced by the test scripts that start processes in the background and end them afterwards.
# Every process started after this, and whatever those start, inherits the mark below; a test
# signals a process only while it carries the mark. One that ended by itself has given its number
# back, and with pid_max at 32768 a full test run wraps the numbers within minutes, so by the
# cleanup the number may be another test's X server.
export CHROMVIS_TEST_OWNER="$$.$(date +%s%N)"

# Process $1 is one this test started (and not yet reaped).
owns_process() { grep -qzxF "CHROMVIS_TEST_OWNER=$CHROMVIS_TEST_OWNER" "/proc/$1/environ" 2>/dev/null; }

# Process $1 is gone, or only a zombie waiting for its parent.
process_gone() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}

# Ends process $1, if it is still this test's, and waits until it is gone: SIGTERM, up to 5 s,
# then SIGKILL. Never fails, so that a cleanup under set -e goes on to the next process.
end_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  if owns_process "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      process_gone "$pid" && break
      sleep 0.05
    done
    process_gone "$pid" || ! owns_process "$pid" || kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
