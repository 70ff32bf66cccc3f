#!/usr/bin/env bash
# Draws the editor's nine embedded images into src/resources with the project's
# own tool; the five tutorial pages are composed from the plug-in's real editor.
# Run it after the artwork or a panel that a tutorial page shows has changed,
# then rebuild and commit the images. Usage: scripts/draw-images.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/ci}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" --target zorel-images -j 6
"$root/scripts/xvfb-test.sh" "$build/tools/zorel-images/zorel-images" "$root/src/resources"
