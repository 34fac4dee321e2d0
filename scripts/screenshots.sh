#!/usr/bin/env bash
# Takes screenshots of the four windows under a private X server into docs/, at the scale
# factor given as $1 (default 1): docs/<window>.png, or docs/<window>@2x.png at 2.
set -euo pipefail
cd "$(dirname "$0")/.."
scale=${1:-1}
suffix=""
[ "$scale" = 1 ] || suffix="@${scale}x"
program=${CHROMVIS:-build/chromvis}
mkdir -p docs
tmp=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$tmp"' EXIT
source scripts/xvfb.sh
start_private_xvfb "$tmp" 1600x1200
xvfb=$XVFB_PID
export DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale"

wait_window() {
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.05
  done
  echo "no window $1" >&2; exit 1
}
shoot() { sleep 0.4; import -window "$1" "docs/$2$suffix.png"; echo "docs/$2$suffix.png"; }
# Clicks at twips inside a window, converted at the scale factor.
click() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2 * scale / 15)) $((Y + $3 * scale / 15))
  sleep 0.1
  xdotool click 1
}

# German number grouping in the About window, as a German desktop shows it.
LANG=de_DE.UTF-8 "$program" &
app=$!
shoot "$(wait_window 'Lade Chromvis 1.1')" frmStart
main=$(wait_window Chromvis)
xdotool mousemove 0 0
shoot "$main" frmHaupt
click "$main" 400 1250
# Titles with umlauts are matched by their plain start: xdotool's patterns miss them in some locales.
shoot "$(wait_window 'Farbe ausw.*')" frmChooseColor2
palette=$(wait_window 'Farbe ausw.*')
click "$palette" 400 1290
sleep 0.3
click "$main" 400 2690
if info=$(wait_window 'Info .*ber Chromvis' 2>/dev/null); then shoot "$info" frmInfo; fi
