#!/usr/bin/env bash
# Builds the Release plug-in, installs it into ~/.vst3 and renders a short demo
# through the installed bundle with the project's own VST3 host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOREL_BUILD_TESTS=OFF
cmake --build "$build" --target Zorel_VST3 zorel-render
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Zorel.vst3"
cp -R "$build/src/Zorel_artefacts/Release/VST3/Zorel.vst3" "$HOME/.vst3/"
out="${1:-zorel-demo.wav}"
"$build/tools/zorel-render/zorel-render_artefacts/Release/zorel-render" \
  --plugin "$HOME/.vst3/Zorel.vst3" \
  --note 60:100:0:1.5 --note 64:90:0.5:1.5 --note 67:80:1.0:1.5 \
  --seconds 3 --rate 48000 --block 512 --out "$out"
echo "Rendered $out"
