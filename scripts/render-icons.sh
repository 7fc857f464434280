#!/usr/bin/env bash
# Renders desktop/icons/cuili.svg into the PNG sizes that are installed (and the window icon).
# The PNGs are committed, so building needs no SVG renderer; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" desktop/icons/cuili.svg -o "desktop/icons/cuili-$size.png"
done
