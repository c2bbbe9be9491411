#!/usr/bin/env bash
# Renders the program icon data/icons/runel.svg into the PNG sizes the desktop's icon theme
# uses (data/icons/hicolor/NxN/apps/runel.png). Run it after a change of the SVG and commit
# the PNGs; the build only copies them. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "icons.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    dir=data/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" data/icons/runel.svg -o "$dir/runel.png"
done
echo "icons.sh: PNGs written under data/icons/hicolor"
