#!/usr/bin/env bash
# Builds the Debian packages of this tree the way a release is built (scripts/package.sh, in the
# version it names, without running the package's own tests, which would start this test
# again), lets lintian judge the source and
# binary packages, reads the hardening from the executables, the control fields and the file
# list, unpacks the package into a scratch root and starts the program there through
# /usr/bin/chromvis from another working directory: the main window shows, and F1 brings up the
# help viewer of the package with the package's help file, reached through the link in the
# program directory.
# Usage: debian_package.sh <desktop id> <upstream version>
source "$(dirname "$0")/../e2e/e2e_lib.sh"
source "$(dirname "$0")/help_from_f1.sh"
id=$1 upstream=$2
repo=$(realpath "$(dirname "$0")/../..")
changelog_version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
[ "${changelog_version%-*}" = "$upstream" ] || fail "debian/changelog has $changelog_version, CMakeLists.txt $upstream"
# The release at its tag, a snapshot of it anywhere else (scripts/package.sh says which).
version=$("$repo/scripts/package.sh" --version 2>/dev/null) || fail "scripts/package.sh --version failed"
suppress=initial-upload-closes-no-bugs
case $version in
  "$changelog_version") ;;
  "$upstream"[+~]git[0-9]*-1 | "$upstream"[+~]nogit-1) suppress+=,unreleased-changes ;;
  *) fail "scripts/package.sh builds $version from debian/changelog's $changelog_version" ;;
esac

scratch="$E2E_TMP/package"
mkdir -p "$scratch"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES=nocheck \
  "$repo/scripts/package.sh" "$scratch/out" >"$scratch/log" 2>&1 \
  || { tail -n 60 "$scratch/log"; fail "scripts/package.sh failed"; }
arch=$(dpkg --print-architecture)
changes="$scratch/out/chromvis_${version}_$arch.changes"
deb="$scratch/out/chromvis_${version}_$arch.deb"
[ -f "$changes" ] && [ -f "$deb" ] || { ls -l "$scratch/out"; fail "no $(basename "$changes") with $(basename "$deb")"; }
# The .changes and what it lists, the debug symbols' package among them, and nothing else.
listed=$( (basename "$changes"; sed -n '/^Files:/,/^[^ ]/s/^ .* //p' "$changes") | sort)
[ "$(ls "$scratch/out")" = "$listed" ] || fail "the output directory holds $(ls "$scratch/out"), the .changes lists $listed"
grep -q "^ .* chromvis-dbgsym_${version}_$arch.deb$" "$changes" || fail "no debug symbols' package"
grep -q "^ .* chromvis_${version}.dsc$" "$changes" || fail "no source package"

# Errors and warnings fail; information and pedantic notes are shown.
lintian_status=0
# An initial upload closes its ITP bug; filing that is the first step of an upload, not a fault
# of the package. A snapshot is UNRELEASED, not for upload, as lintian rightly says.
lintian --pedantic --display-info --fail-on error,warning --suppress-tags "$suppress" \
  "$changes" >"$scratch/lintian" 2>&1 || lintian_status=$?
cat "$scratch/lintian"
[ "$lintian_status" -eq 0 ] && ! grep -Eq '^[EW]: ' "$scratch/lintian" \
  || fail "lintian reports errors or warnings, or did not run (status $lintian_status)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = chromvis ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
field Maintainer | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$' || fail "Maintainer: $(field Maintainer)"
has_packages() {
  local name=$1 list=$2 package
  shift 2
  for package in "$@"; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$list" || fail "$name lacks $package: $list"
  done
}
has_packages Depends "$(field Depends)" libqt6widgets6 fonts-liberation2
has_packages Recommends "$(field Recommends)" qt6-translations-l10n qt6-wayland

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$scratch/files"
for entry in \
    ./usr/lib/chromvis/chromvis ./usr/lib/chromvis/chromvis-help \
    "./usr/lib/chromvis/chromvis.hlp -> ../../share/chromvis/chromvis.hlp" \
    ./usr/share/chromvis/chromvis.hlp \
    "./usr/bin/chromvis -> ../lib/chromvis/chromvis" \
    ./usr/share/man/man1/chromvis.1.gz ./usr/share/man/de/man1/chromvis.1.gz \
    ./usr/share/doc/chromvis/changelog.Debian.gz ./usr/share/doc/chromvis/copyright \
    "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    "./usr/share/icons/hicolor/32x32/apps/$id.png" "./usr/share/icons/hicolor/48x48/apps/$id.png" \
    "./usr/share/icons/hicolor/128x128/apps/$id.png" "./usr/share/icons/hicolor/256x256/apps/$id.png" \
    "./usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  grep -Fxq "$entry" "$scratch/files" || { cat "$scratch/files"; fail "the package lacks $entry"; }
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# Debian's hardening, read from each executable: position-independent, bound at load time with
# read-only relocations, the stack protector and the checked (fortified) C library calls in
# use, and no .comment section.
# A program whose buffers all have sizes the compiler can prove needs no checked call (lintian's
# hardening-no-fortify-functions, an information note): so _FORTIFY_SOURCE must have reached
# every compile of the package build, and at least one executable must show its checked calls.
compiles=$(grep -E '^cd .* && /usr/bin/c\+\+ .* -c ' "$scratch/log" || true)
[ -n "$compiles" ] || fail "no compiler call in the build log (dh's verbose build)"
! grep -Ev -- '-D_FORTIFY_SOURCE=[23]' <<<"$compiles" | grep . || fail "compiled without _FORTIFY_SOURCE (above)"
fortified=()
for program in chromvis chromvis-help; do
  elf="$root/usr/lib/chromvis/$program"
  readelf -hW "$elf" | grep -Eq '^ +Type: +DYN ' || fail "$program is not position-independent"
  readelf -dW "$elf" >"$scratch/dynamic"
  grep -Eq '\(FLAGS_1\) +Flags:.* PIE' "$scratch/dynamic" || fail "$program lacks the PIE flag"
  grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' "$scratch/dynamic" || fail "$program is not linked with BIND_NOW"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
  readelf --dyn-syms -W "$elf" >"$scratch/symbols"
  grep -q ' __stack_chk_fail' "$scratch/symbols" || fail "$program has no stack protector"
  grep -Eq ' __[a-z0-9_]+_chk(@| |$)' <(grep -v __stack_chk_fail "$scratch/symbols") && fortified+=("$program")
  ! readelf -SW "$elf" | grep -q ' \.comment ' || fail "$program keeps its .comment section"
done
[ ${#fortified[@]} -gt 0 ] || fail "no executable calls a fortified function (_FORTIFY_SOURCE)"

expect_help_from_f1 "$root/usr/bin/chromvis" "$root/usr/lib/chromvis/chromvis-help"

# The desktop matches windows to the entry by their class.
wm_class=$(xprop -id "$MAIN_WINDOW" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$id.desktop")
[ "$wm_class" = "$startup_class" ] || fail "window class $wm_class, StartupWMClass=$startup_class"
echo "1 passed, 0 failed"
