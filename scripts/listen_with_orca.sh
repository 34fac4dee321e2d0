#!/usr/bin/env bash
# By hand, not in CI: what the Orca screen reader speaks while Chromvis is used.
#
#   scripts/listen_with_orca.sh [--language de|en] build/chromvis [spoken.txt]
#       walks through every window once and prints what Orca said.
#   scripts/listen_with_orca.sh --check N [--language de|en] build/chromvis [OUTDIR]
#       N runs, each with the program (and Orca) started afresh, of the paths a blind user
#       takes: convert both ways, hear the values whole, pick a color in the palette and cancel
#       it, the About window, the help menu and a help popup, driven only by keys and Orca's
#       own commands. Prints what was heard in each run, then each path and the share of runs
#       it passed; exits 0 only when every path passed in every run. OUTDIR (default
#       orca-check) keeps run-K/spoken.txt with Orca's debug log orca-debug.txt beside it.
#
# --language makes Orca and speech-dispatcher speak German (the default) or English; the
# program's own texts are German either way. Orca runs headless on a private X server with
# openbox; a private speech-dispatcher's only output module writes each message into a file;
# sound goes to ALSA's null device. Needs Debian's orca, speech-dispatcher, openbox, xdotool
# and, for the German locale, locales-all (not in install-deps.sh: no test uses them).
set -euo pipefail
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
runs=0
language=de
while [ $# -gt 0 ]; do
  case $1 in
    --check) runs=${2:?}; shift 2 ;;
    --language) language=${2:?}; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
case $language in
  de) locale=de_DE.UTF-8 ;;
  en) locale=en_US.UTF-8 ;;
  *) usage ;;
esac
if ! locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
  echo "The locale $locale is missing: apt-get install locales-all" >&2
  exit 2
fi
program=$(realpath "${1:?path of the chromvis executable}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"

# in_session DIR SPOKEN DEBUGLOG COMMAND...: runs COMMAND on a fresh private desktop with Orca,
# which speaks into SPOKEN; DIR is scratch space. Returns COMMAND's status.
in_session() {
  local work=$1 spoken=$2 debuglog=$3
  shift 3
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
  /usr/bin/python3 "$here/listen_with_orca.py" utf8 "$spoken"
  return $status
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "$runs" -eq 0 ]; then
  spoken=$(realpath -m "${2:-spoken.txt}")
  in_session "$scratch" "$spoken" "$(dirname "$spoken")/orca-debug.txt" \
    /usr/bin/python3 "$here/listen_with_orca.py" walk "$program" || true
  cat "$spoken"
  exit 0
fi

out=$(realpath -m "${2:-orca-check}")
mkdir -p "$out"
rm -rf "$out"/run-*
for k in $(seq "$runs"); do
  dir=$out/run-$(printf %02d "$k")
  mkdir -p "$dir"
  start=$(date +%s.%N)
  # A run that hangs is cut off; its paths then count as failed.
  in_session "$scratch/$k" "$dir/spoken.txt" "$dir/orca-debug.txt" \
    timeout 300 /usr/bin/python3 "$here/listen_with_orca.py" check "$program" "$dir" || true
  echo "$start $(date +%s.%N)" > "$dir/wall-time"
  rm -rf "${scratch:?}/$k"
  echo "=== run $k of $runs ($language): what Orca said"
  cat "$dir/spoken.txt"
  /usr/bin/python3 "$here/listen_with_orca.py" verdict "$dir"
done
/usr/bin/python3 "$here/listen_with_orca.py" summary "$out" "$runs" "$language"
