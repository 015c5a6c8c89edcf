#!/usr/bin/env bash
# Renders the program's icon resources/icons/quindora.svg (drawn by
# make_icons.py) into the PNG sizes of the desktop's icon theme,
# resources/desktop/icons/quindora-<size>.png. Needs rsvg-convert (Debian:
# apt-get install librsvg2-bin). The results are committed; run this again
# after changing the icon.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p resources/desktop/icons
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" resources/icons/quindora.svg -o "resources/desktop/icons/quindora-$size.png"
done
