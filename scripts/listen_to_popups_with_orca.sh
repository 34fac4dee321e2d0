#!/usr/bin/env bash
# By hand, not in CI: whether the Orca screen reader reads a help popup as it appears, whether
# Orca's own keys leave it open and whether a key that reaches the program closes it. ROUNDS
# times each (default 10), once opened with the mouse and once with Orca's right click on its
# flat review of "Rotwert"; prints what was heard and the share of rounds in which each held.
# Orca runs headless as in scripts/listen_with_orca.sh: a private X server with openbox, a
# private speech-dispatcher whose only output module writes each message into a file, sound
# to ALSA's null device. Needs Debian's orca, speech-dispatcher, openbox.
# Orca's debug log goes to orca-debug.txt beside the spoken file.
# Usage: scripts/listen_to_popups_with_orca.sh build/chromvis [ROUNDS] [spoken.txt]
set -euo pipefail
program=$(realpath "${1:?path of the chromvis executable}")
rounds=${2:-10}
spoken=$(realpath -m "${3:-spoken-popups.txt}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT
source "$here/xvfb.sh"

mkdir -p "$work/sd/modules" "$work/home" "$work/run"
chmod 700 "$work/run"
cat > "$work/sd/speechd.conf" <<CONF
CommunicationMethod "unix_socket"
SocketPath "default"
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "de"
AudioOutputMethod "alsa"
AudioALSADevice "default"
CONF
cat > "$work/sd/modules/file.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $spoken"
AddVoice "de" "MALE1" "de"
GenericLanguage "de" "de" "utf-8"
CONF
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$work/home/.asoundrc"
: > "$spoken"

start_private_xvfb "$work"
export DISPLAY=$XVFB_DISPLAY HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
export LC_ALL=C.UTF-8 CHROMVIS_SPOKEN=$spoken CHROMVIS_ROUNDS=$rounds
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & launcher=$!
  openbox >/dev/null 2>&1 & wm=$!
  speech-dispatcher -s -t 0 -C "$0/sd" >"$0/speechd.log" 2>&1 & speechd=$!
  sleep 1
  orca --replace --debug-file="$3" >"$0/orca.log" 2>&1 & orca=$!
  sleep 4
  /usr/bin/python3 "$1" "$2"
  status=$?
  kill $orca $speechd $wm $launcher 2>/dev/null
  exit $status' "$work" "$here/listen_to_popups_with_orca.py" "$program" "$(dirname "$spoken")/orca-debug.txt" 2>/dev/null
