#!/usr/bin/env bash
# Builds the benchmark in Release, prints every case's speed (best and median of
# several runs) with its cost per grain-sample against the bare grain loop, then
# counts instructions under callgrind: per rendered frame for case c, for the
# idle case with every effect on, and for case d-fx as it is and with delay and
# space switched off and on (d-switch); per grain-sample for case b on each of the
# grains' vector paths and for the bare loop with as many grains. Measures only;
# fails nothing.
# BENCH_SECONDS (default 5), BENCH_RUNS (default 5) and CALLGRIND_SECONDS
# (default 2) set the lengths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOREL_BUILD_TESTS=OFF -DZOREL_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target zorel_bench
bench="$build/bench/zorel_bench"

"$bench" --seconds "${BENCH_SECONDS:-5}" --runs "${BENCH_RUNS:-5}"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Prints "instructions frames grains" of one callgrind run of the benchmark.
count() {
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.out" \
    "$bench" "$@" --seconds "${CALLGRIND_SECONDS:-2}" --callgrind >"$out/log" 2>"$out/valgrind.log"
  echo "$(sed -n 's/^summary: //p' "$out/callgrind.out") $(sed -n 's/^samples: //p' "$out/log") $(sed -n 's/^grains: //p' "$out/log")"
}

echo
read -r instructions frames grains < <(count --case c)
echo "callgrind, case c: $(( instructions / frames )) instructions per rendered frame"
read -r instructions frames grains < <(count --case idle-fx)
echo "callgrind, idle with all effects on: $(( instructions / frames )) instructions per rendered frame"
read -r instructions frames grains < <(count --case d-fx)
echo "callgrind, case d-fx: $(( instructions / frames )) instructions per rendered frame"
read -r instructions frames grains < <(count --case d-switch)
echo "callgrind, case d-switch: $(( instructions / frames )) instructions per rendered frame"
# Case b per path; the bare loop is rerun with the grains each path had live.
for path in baseline avx2; do
  read -r instructions frames grains < <(count --case b --path "$path")
  ran=$(sed -n 's/.*grains on the \(.*\) path$/\1/p' "$out/log")
  engine=$(awk -v i="$instructions" -v f="$frames" -v g="$grains" 'BEGIN { printf "%.1f", i / (f * g) }')
  read -r instructions frames refgrains < <(count --reference "$(printf '%.0f' "$grains")")
  reference=$(awk -v i="$instructions" -v f="$frames" -v g="$refgrains" 'BEGIN { printf "%.1f", i / (f * g) }')
  echo "callgrind, case b on the $ran path: $engine instructions per grain-sample ($grains grains live);" \
       "the bare loop: $reference; engine / bare loop: $(awk -v e="$engine" -v r="$reference" 'BEGIN { printf "%.2f", e / r }')"
done

echo
bench/editor.sh
