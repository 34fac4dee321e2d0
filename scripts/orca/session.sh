# Sourced by scripts/orca/listen.sh: one private desktop on which Orca 43 speaks into a file.
# orca_session LANGUAGE DIR SPOKEN DEBUGLOG COMMAND...: runs COMMAND on a fresh private X server
# with openbox, the session bus, AT-SPI and Orca, which speaks LANGUAGE (de or en) into SPOKEN
# and writes its debug log to DEBUGLOG; DIR is scratch space. A private speech-dispatcher's only
# output module writes each message into SPOKEN; sound goes to ALSA's null device. Returns
# COMMAND's status, or 1 when Orca did not start.
orca_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$orca_here/../xvfb.sh"

# The locale of a language, or nothing for one the scripts do not speak.
orca_locale() {
  case $1 in
    de) echo de_DE.UTF-8 ;;
    en) echo en_US.UTF-8 ;;
  esac
}

orca_session() {
  local language=$1 work=$2 spoken=$3 debuglog=$4
  shift 4
  local locale
  locale=$(orca_locale "$language")
  mkdir -p "$work/sd/modules" "$work/home" "$work/run"
  chmod 700 "$work/run"
  cat > "$work/sd/speechd.conf" <<CONF
CommunicationMethod "unix_socket"
SocketPath "default"
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "$language"
AudioOutputMethod "alsa"
AudioALSADevice "default"
CONF
  cat > "$work/sd/modules/file.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $spoken"
AddVoice "$language" "MALE1" "$language"
GenericLanguage "$language" "$language" "utf-8"
CONF
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$work/home/.asoundrc"
  : > "$spoken"
  start_private_xvfb "$work" || return 1
  local status=0
  (
    unset LC_ALL LC_MESSAGES
    export DISPLAY=$XVFB_DISPLAY HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config
    export LANG=$locale LANGUAGE=$language CHROMVIS_SPOKEN=$spoken
    # Orca's --replace, and Orca's refusal to start beside another Orca, act on every process
    # of the user named "orca", on any display; the launcher gives ours a name of its own so
    # that a second session on this machine neither stops it nor is stopped by it.
    dbus-run-session -- bash -c '
      work=$1 spoken=$2 debuglog=$3; shift 3
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & launcher=$!
      openbox >/dev/null 2>&1 & wm=$!
      speech-dispatcher -s -t 0 -C "$work/sd" >"$(dirname "$debuglog")/speechd.log" 2>&1 & speechd=$!
      for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
        sleep 0.1
      done
      /usr/bin/python3 -c "
import ctypes, runpy, sys
orca = runpy.run_path(\"/usr/bin/orca\")
main = orca[\"main\"]
main.__globals__[\"setProcessName\"] = lambda name: ctypes.CDLL(\"libc.so.6\").prctl(15, ctypes.create_string_buffer(b\"orca-check\"), 0, 0, 0) == 0
main.__globals__[\"otherOrcas\"] = lambda: []
sys.argv = [\"orca\", \"--debug-file=\" + sys.argv[1]]
sys.exit(main())" "$debuglog" >"$work/orca.log" 2>&1 & orca=$!
      # Orca is ready once it has said that it is on.
      for _ in $(seq 200); do
        [ -s "$spoken" ] && break
        sleep 0.1
      done
      status=0
      if [ -s "$spoken" ]; then "$@" || status=$?; else echo "Orca did not start." >&2; status=1; fi
      kill $orca $speechd $wm $launcher 2>/dev/null
      # Orca can hang in its shutdown, waiting on an application that is gone.
      for _ in $(seq 50); do kill -0 $orca 2>/dev/null || break; sleep 0.1; done
      kill -9 $orca 2>/dev/null
      wait $orca $speechd $wm $launcher 2>/dev/null
      exit $status' session "$work" "$spoken" "$debuglog" "$@" 2> >(grep -v "^dbus-daemon" >&2)
  ) || status=$?
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  /usr/bin/python3 "$orca_here/listen.py" utf8 "$spoken"
  return $status
}
