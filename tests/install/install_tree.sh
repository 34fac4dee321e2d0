#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program directory, the link in bin/, the desktop
# files and the icons at the sizes their directories name.
# Usage: install_tree.sh <build dir> <desktop id>
set -euo pipefail
build=$1 id=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/pre fix"

cmake --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 || { cat "$tmp/log"; fail "cmake --install failed"; }

programdir="$prefix/lib/chromvis"
for program in chromvis chromvis-help; do
  [ -f "$programdir/$program" ] && [ -x "$programdir/$program" ] || fail "no executable lib/chromvis/$program"
done
cmp -s "$build/chromvis.hlp" "$programdir/chromvis.hlp" || fail "lib/chromvis/chromvis.hlp missing or not the built one"

link="$prefix/bin/chromvis"
[ -L "$link" ] || fail "bin/chromvis is not a symbolic link"
target=$(readlink "$link")
case "$target" in /*) fail "bin/chromvis points to the absolute path $target" ;; esac
[ "$(realpath "$link")" = "$(realpath "$programdir/chromvis")" ] || fail "bin/chromvis -> $target, not the program"

desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no share/applications/$id.desktop"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in bin/"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "the desktop entry's Icon is not $id"

for size in 32 48 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no icon at ${size}x${size}"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "${size}x${size} icon is $(file -b "$icon")"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
[ -f "$svg" ] && grep -q "<svg" "$svg" || fail "no scalable icon"

# The metainfo file, and that it finds its desktop entry in the tree.
appstreamcli validate-tree --no-net --strict "$prefix" || fail "appstreamcli validate-tree"
echo "1 passed, 0 failed"
