#!/usr/bin/env bash
# Renders the README's pictures under the offscreen platform: the main window on a fresh demo
# home and the composer answering a message, into doc/screenshots/main-window.png and
# doc/screenshots/composer.png. Run it after a change of the windows and commit the PNGs.
# Usage: scripts/screenshots.sh [BUILD_DIR] (default build/; it is built first).
# Needs fonts for the offscreen platform to draw text with (Debian: fonts-dejavu-core, which
# scripts/deps.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target runel-cli runel-screenshots
fc-list 2>/dev/null | grep -qi dejavu ||
    echo "screenshots: no DejaVu fonts found; the text may be drawn with another face" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/runel-cli" demo "$work/home" >/dev/null
mkdir -p doc/screenshots
# One language, time zone and scaling, so that the pictures change only when the windows do.
LANG=en_GB.UTF-8 LC_ALL=en_GB.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 \
XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" \
    "$build/runel-screenshots" "$work/home" doc/screenshots
