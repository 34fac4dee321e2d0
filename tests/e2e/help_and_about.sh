#!/usr/bin/env bash
# Runs help_and_about.py on a private X server with its own session bus and accessibility bus.
source "$(dirname "$0")/e2e_lib.sh"
start_display
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The help viewer's socket goes into this test's own directory, away from any running viewer.
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_session_bus
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
e2e_track $!
sleep 0.3
/usr/bin/python3 "$(dirname "$0")/help_and_about.py" "$1" 2> >(grep -v "fd limit" >&2)
