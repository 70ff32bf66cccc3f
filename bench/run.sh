#!/usr/bin/env bash
# Builds the benchmark in Release, prints every case's speed, then counts the
# instructions case c (32 voices, all grains, all effects) spends per rendered
# sample frame under callgrind. Measures only; fails nothing.
# BENCH_SECONDS (default 20) and CALLGRIND_SECONDS (default 2) set the lengths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOREL_BUILD_TESTS=OFF -DZOREL_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target zorel_bench
bench="$build/bench/zorel_bench"

"$bench" --seconds "${BENCH_SECONDS:-20}"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.out" \
  "$bench" --case c --seconds "${CALLGRIND_SECONDS:-2}" --callgrind >"$out/log" 2>"$out/valgrind.log"
samples="$(sed -n 's/^samples: //p' "$out/log")"
instructions="$(sed -n 's/^summary: //p' "$out/callgrind.out")"
echo "callgrind, case c: $instructions instructions for $samples sample frames," \
     "$(( instructions / samples )) per rendered sample frame"
