#!/usr/bin/env bash
# Installs from Debian's packages whatever building, running and testing Chromvis needs: the
# build dependencies of debian/control (the program, and the tests its package build runs) and
# the tools of the tests that run outside a package build.
#   scripts/install-deps.sh [--package-checks] [--screen-reader]
# --package-checks adds what only the checks of a built package use: autopkgtest, reprotest
# with the tools of its variations, diffoscope, and debootstrap for the clean-chroot build.
# --screen-reader adds what scripts/orca/ needs: Orca, speech-dispatcher, a window manager, key
# and window tools, the German locale.
# Non-interactive; uses sudo when not run as root. Does nothing when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # The package build itself (its sources come from git archive), and the package test's judge.
  build-essential dpkg-dev git lintian
  # Recommended by the package; the Wayland tests need the plugin, and Xwayland for a session's X.
  qt6-translations-l10n qt6-wayland weston xwayland
  # sway with its Xwayland, for the measurements of docs/wayland.md.
  sway
  # The fuzzers and the formatter; the benchmarks find their X libraries with pkg-config.
  clang libclang-rt-14-dev clang-format-14 pkg-config
  # The end-to-end tests' window managers and their close requests: GNOME's, KDE's, Xfce's,
  # Cinnamon's and MATE's too (muffin and marco need their desktops' settings schemas, marco its
  # themes), and another program's window to click on.
  wmctrl mutter kwin-x11 kwin-style-breeze xfwm4 muffin cinnamon-settings-daemon marco
  mate-settings-daemon-common mate-themes x11-apps
  # The forced-Wayland test under mutter drives it through mutter's remote-desktop bus interface.
  python3-gi gir1.2-glib-2.0
  # The chaos test's driver: XTEST, and AT-SPI for a screen reader's presses.
  libxcb-xtest0-dev libatspi2.0-dev libdbus-1-dev
)
for option in "$@"; do
  case $option in
    --package-checks) packages+=(autopkgtest reprotest disorderfs faketime locales-all diffoscope-minimal debootstrap) ;;
    --screen-reader) packages+=(orca speech-dispatcher openbox xdotool x11-utils locales-all python3-pyatspi) ;;
    *) echo "Usage: $0 [--package-checks] [--screen-reader]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
build_deps_met=false
command -v dpkg-checkbuilddeps >/dev/null && dpkg-checkbuilddeps >/dev/null 2>&1 && build_deps_met=true
[ ${#missing[@]} -eq 0 ] && $build_deps_met && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}${missing[*]:+ }$($build_deps_met || echo "the build dependencies of debian/control")"
# Another installation under way (a second checkout, a desktop updater) holds the lock a while.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" "${apt[@]}" update -qq
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
$build_deps_met || "${sudo[@]}" "${apt[@]}" build-dep -y -qq --no-install-recommends "$PWD"
