#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program directory with its link to the help file,
# the link in bin/, the desktop files, the icons at the sizes their directories name, the manual
# pages; then the installed program, started through bin/, opens that help file on F1.
# Usage: install_tree.sh <build dir> <desktop id>
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/help_from_f1.sh"
build=$1 id=$2
prefix="$E2E_TMP/pre fix"

cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/log" 2>&1 || { cat "$E2E_TMP/log"; fail "cmake --install failed"; }

programdir="$prefix/lib/chromvis"
for program in chromvis chromvis-help; do
  [ -f "$programdir/$program" ] && [ -x "$programdir/$program" ] || fail "no executable lib/chromvis/$program"
done
# The program draws its help popups itself and talks to the viewer over a plain socket: no Qt
# Network, which only the viewer needs.
ldd "$programdir/chromvis" >"$E2E_TMP/ldd-program"
ldd "$programdir/chromvis-help" >"$E2E_TMP/ldd-viewer"
! grep -q libQt6Network "$E2E_TMP/ldd-program" || fail "lib/chromvis/chromvis links Qt Network"
grep -q libQt6Network "$E2E_TMP/ldd-viewer" || fail "lib/chromvis/chromvis-help does not link Qt Network"

# Two relative links: bin/ to the program, the program directory to the help file in share/.
expect_relative_link() {
  local link=$1 file=$2 target
  [ -L "$link" ] || fail "${link#"$prefix/"} is not a symbolic link"
  target=$(readlink "$link")
  case "$target" in /*) fail "${link#"$prefix/"} points to the absolute path $target" ;; esac
  [ "$(realpath "$link")" = "$(realpath "$file")" ] || fail "${link#"$prefix/"} -> $target, not ${file#"$prefix/"}"
}
expect_relative_link "$prefix/bin/chromvis" "$programdir/chromvis"
help_file="$prefix/share/chromvis/chromvis.hlp"
[ -f "$help_file" ] && [ ! -L "$help_file" ] || fail "share/chromvis/chromvis.hlp is not a file"
cmp -s "$build/chromvis.hlp" "$help_file" || fail "share/chromvis/chromvis.hlp is not the built one"
expect_relative_link "$programdir/chromvis.hlp" "$help_file"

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

# The manual pages, English and German, as man reads them. Without man-db's seccomp sandbox: it
# refuses the shared memory of libfaketime, which reproducibility checks that fake the time
# preload, and then every filter of man's pipeline fails.
for page in man/man1/chromvis.1.gz:NAME man/de/man1/chromvis.1.gz:BEZEICHNUNG; do
  file=$prefix/share/${page%%:*}
  [ -f "$file" ] || fail "no share/${page%%:*}"
  MAN_DISABLE_SECCOMP=1 MANWIDTH=80 man -l "$file" >"$E2E_TMP/page" 2>&1 || true
  grep -q "^${page##*:}" "$E2E_TMP/page" || { cat "$E2E_TMP/page"; fail "share/${page%%:*} has no ${page##*:} section"; }
done

# The metainfo file, and that it finds its desktop entry in the tree.
"$(dirname "$0")/validate_metainfo.sh" validate-tree "$prefix" || fail "appstreamcli validate-tree"

expect_help_from_f1 "$prefix/bin/chromvis" "$programdir/chromvis-help"
echo "1 passed, 0 failed"
