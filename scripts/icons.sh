#!/usr/bin/env bash
# Renders the program's icon (app/borx-explorer.svg) at the sizes of the
# icon theme into app/icons/, the files installed beside the SVG and built
# into the program. Run it after changing the SVG, and commit the result.
set -euo pipefail
cd "$(dirname "$0")/../app"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "icons/borx-explorer-$size.png" borx-explorer.svg
done
