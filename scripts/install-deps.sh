#!/usr/bin/env bash
# Installs from Debian's packages whatever building, running and testing Chromvis needs.
# Non-interactive; uses sudo when not run as root. Does nothing when all is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxcb1-dev
  libgtest-dev
  librsvg2-bin
  fonts-liberation2 qt6-translations-l10n
  xvfb xdotool x11-utils imagemagick openbox
  weston xwayland qt6-wayland
  dbus-daemon at-spi2-core python3-pyatspi
  clang libclang-rt-14-dev clang-format-14
  desktop-file-utils appstream dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another installation under way (a second checkout, a desktop updater) holds the lock a while.
apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
