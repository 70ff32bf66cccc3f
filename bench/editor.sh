#!/usr/bin/env bash
# What an open editor costs its host: builds the plug-in bundle and the project's
# VST3 host in Release, opens the editor on a 2560 x 1600 virtual screen (the
# default screen is too small for 150 %) and plays for a fixed stretch, idle and
# with a chord held on the start-up preset, at 100 % and 150 %. Prints the
# processor time of the host's message thread, of the whole host process, of its
# audio thread and of the X server, each as a share of one core, and the time of
# five editor builds in one process (the first decodes the embedded images).
# Measures only; fails nothing. The machine's load is printed with the table:
# other work on the machine raises every figure.
# BENCH_EDITOR_SECONDS (default 10) is the measured stretch; BENCH_EDITOR_BUILD
# (default build/bench-editor) the build folder; BENCH_EDITOR_BUNDLE, when set,
# another bundle to measure (one built from an earlier commit, say).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${BENCH_EDITOR_BUILD:-build/bench-editor}"
measured="${BENCH_EDITOR_SECONDS:-10}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOREL_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
targets=(zorel-render)
[[ -n "${BENCH_EDITOR_BUNDLE:-}" ]] || targets+=(Zorel_VST3)
cmake --build "$build" --target "${targets[@]}" -j "${BENCH_JOBS:-4}" >/dev/null
host="$build/tools/zorel-render/zorel-render_artefacts/Release/zorel-render"
bundle="${BENCH_EDITOR_BUNDLE:-$build/src/Zorel_artefacts/Release/VST3/Zorel.vst3}"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# No start-up tutorial or update notice covers the window.
echo '<ZorelSettings checkForUpdatesOnStartup="0" tutorialOnStartup="0"/>' >"$out/settings.xml"

settle=3
seconds=$((settle + measured))
chord=(--note "48:100:0:$seconds" --note "55:90:0:$seconds" --note "64:90:0:$seconds")

# One run under its own X server; prints the host's log.
run() {
  ZOREL_SETTINGS_FILE="$out/settings.xml" xvfb-run -a -s '-screen 0 2560x1600x24' \
    bash -c 'xserver=$(pgrep -P "$PPID" -x Xvfb | head -n 1); exec "$@" --measure-pid "$xserver"' run \
    "$host" --plugin "$bundle" --play-with-editor --screenshot "$out/editor.png" --screenshot-wait 1000 \
    --seconds "$seconds" --measure-cpu-from "$settle" "$@" 2>&1
}

# "message thread, X server, both, whole process, audio thread" from a log line.
figures() {
  sed -n 's/.*message thread \([0-9.]*\) %, whole process \([0-9.]*\) %, audio thread \([0-9.]*\) %, process [0-9]* \([0-9.]*\) %.*/\1 \4 \2 \3/p' |
    awk '{ printf "%8.1f %8.1f %8.1f %8.1f %8.1f", $1, $2, $1 + $2, $3, $4 }'
}

echo "editor, ${measured} s measured after ${settle} s, % of one core; load: $(uptime | sed 's/.*load average: //')"
printf '%-20s %8s %8s %8s %8s %8s\n' "case" "message" "X" "msg+X" "process" "audio"
for scale in 100 150; do
  for notes in idle chord; do
    if [[ $notes == chord ]]; then args=("${chord[@]}"); else args=(); fi
    log="$(run --editor-scale "$scale" "${args[@]}")"
    printf '%-20s %s\n' "$scale % $notes" "$(figures <<<"$log")"
  done
done

log="$(run --editor-builds 5 --seconds 1 --measure-cpu-from 0)"
echo "editor builds (ms): $(sed -n 's/.*editor build [0-9]*: \([0-9.]*\) ms.*/\1/p' <<<"$log" | paste -sd ' ')"
