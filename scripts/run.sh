#!/usr/bin/env bash
# Builds Chromvis and starts it. With no display at hand it starts it under a private X
# server instead, saves a screenshot of the main window, says where, and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target chromvis chromvis-help

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/chromvis
fi

shot="$PWD/build/chromvis-screenshot.png"
tmp=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$tmp"' EXIT
source scripts/xvfb.sh
start_private_xvfb "$tmp"
xvfb=$XVFB_PID
export DISPLAY=$XVFB_DISPLAY QT_QPA_PLATFORM=xcb
build/chromvis &
app=$!
for _ in $(seq 200); do
  id=$(xdotool search --onlyvisible --name '^Chromvis$' 2>/dev/null | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.05
done
[ -n "${id:-}" ] || { echo "Chromvis did not show its main window." >&2; exit 1; }
sleep 0.3
import -window "$id" "$shot"
echo "No display here: Chromvis ran under Xvfb. Screenshot of the main window: $shot"
