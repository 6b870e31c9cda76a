#!/usr/bin/env bash
# Renders the logo (interface/favicon.svg) into the PNG icons that the package installs under
# share/icons/hicolor/<size>x<size>/apps/: packaging/icons/<size>/com.verbolt.desktop.png.
# Run again after a change of the logo and commit the result. Needs Debian's librsvg2-bin.
#
#   bash tools/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."

command -v rsvg-convert >/dev/null || { echo "make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }

# The sizes desktops look up in the hicolor theme; 512 serves software centres.
SIZES=(16 24 32 48 64 128 256 512)
for size in "${SIZES[@]}"; do
  mkdir -p "packaging/icons/$size"
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "packaging/icons/$size/com.verbolt.desktop.png" interface/favicon.svg
done
echo "make-icons: ${SIZES[*]} px written to packaging/icons/"
