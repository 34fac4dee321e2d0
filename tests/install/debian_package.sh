#!/usr/bin/env bash
# Builds the Debian package from the build tree, reads its control fields and its file list,
# unpacks it into a scratch root and starts the program there through /usr/bin/chromvis from
# another working directory: the main window shows, and F1 brings up the help viewer of the
# package with the package's help file.
# Usage: debian_package.sh <build dir> <desktop id> <version>
source "$(dirname "$0")/../e2e/e2e_lib.sh"
build=$1 id=$2 version=$3
VIEWER_PID=""
trap '[ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null; e2e_cleanup' EXIT

scratch="$E2E_TMP/package"
mkdir -p "$scratch"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out") >"$scratch/log" 2>&1 \
  || { cat "$scratch/log"; fail "cpack -G DEB failed"; }
deb="$scratch/out/chromvis_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls -l "$scratch/out"; fail "no $(basename "$deb")"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chromvis ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
field Maintainer | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for package in libqt6widgets6 fonts-liberation2; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$scratch/files"
for entry in \
    ./usr/lib/chromvis/chromvis ./usr/lib/chromvis/chromvis-help ./usr/lib/chromvis/chromvis.hlp \
    "./usr/bin/chromvis -> ../lib/chromvis/chromvis" \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/32x32/apps/$id.png" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
    "./usr/share/icons/hicolor/128x128/apps/$id.png" "./usr/share/icons/hicolor/256x256/apps/$id.png" \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  grep -Fxq "$entry" "$scratch/files" || { cat "$scratch/files"; fail "the package lacks $entry"; }
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"

start_display
# The help viewer's socket goes into this test's own directory, away from any running viewer.
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$E2E_TMP/elsewhere"
cd "$E2E_TMP/elsewhere"
"$root/usr/bin/chromvis" &
APP_PID=$!
main=$(wait_for_window Chromvis 20) || fail "the installed program showed no main window"

# The desktop matches windows to the entry by their class.
wm_class=$(xprop -id "$main" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$id.desktop")
[ "$wm_class" = "$startup_class" ] || fail "window class $wm_class, StartupWMClass=$startup_class"

click_twips "$main" 1400 1600  # the focus into the red box: F1 works whatever has it
xdotool key F1
# Without its help file the viewer would show "Hilfe nicht verfügbar".
help=$(wait_for_window 'Chromvis-Hilfe.*' 15) || fail "F1 opened no help window with the help's contents"
VIEWER_PID=$(xdotool getwindowpid "$help")
viewer=$(readlink "/proc/$VIEWER_PID/exe")
[ "$viewer" = "$root/usr/lib/chromvis/chromvis-help" ] || fail "the help came from $viewer"
echo "1 passed, 0 failed"
