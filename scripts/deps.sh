#!/usr/bin/env bash
# Installs the Debian packages Runel needs to build and test, when they are missing.
set -euo pipefail
# libqt6printsupport6: printing (its headers come with qt6-base-dev). The desktop files'
# validators: desktop-file-utils, appstream, man-db; dpkg-dev and fakeroot build the package.
# libqt6svg6: Qt's SVG icon engine, which draws the program icon. fonts-dejavu-core: the
# offscreen platform of the window tests and of scripts/screenshots.sh draws text with it.
# crashmail is the real tosser the interop tests exchange mail with.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6printsupport6 libgl1-mesa-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          desktop-file-utils appstream man-db dpkg-dev fakeroot libqt6svg6 fonts-dejavu-core
          crashmail)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
