#!/usr/bin/env bash
# The real program on Wayland (QT_QPA_PLATFORM=wayland, as a user may force it) under a private
# headless mutter with no X server, worked through mutter's remote-desktop interface as a user's
# hands by one of the checks beside this script (mutter_session.py has what they share).
#   under_mutter.sh CHECK.py CHROMVIS
# Exits 77 (ctest's skip) when mutter or Python's GObject bindings are missing.
source "$(dirname "$0")/../e2e/e2e_lib.sh"
check=${1:?the check to run, a Python script beside this one}
program=${2:?path of the chromvis executable}

skip() { echo "SKIP: $*" >&2; exit 77; }
command -v mutter >/dev/null || skip "mutter is not installed"
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || skip "python3-gi is not installed"

# mutter's own configuration, not the user's, in a keyfile: no settings service is started.
export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache" \
  XDG_RUNTIME_DIR="$E2E_TMP/runtime" GSETTINGS_BACKEND=keyfile LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
start_session_bus
export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
export WAYLAND_DISPLAY="chromvis-mutter-$$"
mutter --wayland --headless --virtual-monitor 1280x800 --no-x11 --wayland-display="$WAYLAND_DISPLAY" \
  >"$E2E_TMP/mutter.log" 2>&1 &
mutter_pid=$!
e2e_track "$mutter_pid"
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] &&
    gdbus introspect --session -d org.gnome.Mutter.RemoteDesktop -o /org/gnome/Mutter/RemoteDesktop >/dev/null 2>&1 &&
    break
  process_gone "$mutter_pid" && { cat "$E2E_TMP/mutter.log" >&2; fail "mutter ended as it started"; }
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$E2E_TMP/mutter.log" >&2; fail "mutter opened no Wayland socket"; }

/usr/bin/python3 "$(dirname "$0")/$check" "$program" "$E2E_TMP/program.log"
