#!/usr/bin/env bash
# By hand, not in CI: what the Orca screen reader speaks while a user Tabs through each window,
# converts both ways, picks a color from the palette and opens the About window and the help
# menu. Orca runs headless on a private X server with openbox; a private speech-dispatcher's
# only output module writes each message into a file; sound goes to ALSA's null device.
# Needs Debian's orca, speech-dispatcher, openbox (not in install-deps.sh: no test uses them).
# Usage: scripts/listen_with_orca.sh build/chromvis [spoken.txt]
set -euo pipefail
program=$(realpath "${1:?path of the chromvis executable}")
spoken=$(realpath -m "${2:-spoken.txt}")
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
export LC_ALL=C.UTF-8 CHROMVIS_SPOKEN=$spoken
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & launcher=$!
  openbox >/dev/null 2>&1 & wm=$!
  speech-dispatcher -s -t 0 -C "$0/sd" >"$0/speechd.log" 2>&1 & speechd=$!
  sleep 1
  orca --replace >"$0/orca.log" 2>&1 & orca=$!
  sleep 4
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 /usr/bin/python3 "$1" "$2"
  kill $orca $speechd $wm $launcher 2>/dev/null' "$work" "$here/listen_with_orca.py" "$program" 2>/dev/null
# The generic module hands its text on in Latin-1.
iconv -f latin1 -t utf-8 "$spoken" > "$work/utf8" && cp "$work/utf8" "$spoken"
cat "$spoken"
