#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 22, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# seeds written by the project's own writers plus every input kept in
# fuzz/regressions/<target>. Fails on any crash, leak, timeout or running out
# of memory; the input that did it lands in build/fuzz/artifacts.
#   ZOREL_FUZZ_SECONDS  seconds per target (default 30)
#   ZOREL_FUZZ_JOBS     targets fuzzed at once (default: the number of cores)
#   ZOREL_BUILD_JOBS    compile jobs of the build (default: ninja's)
# With arguments it does only the steps named (configure, build, run), in order;
# scripts/test.sh times each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${ZOREL_FUZZ_SECONDS:-30}"
build=build/fuzz
steps=" ${*:-configure build run} "

if [[ "$steps" == *" configure "* ]]; then
  scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_SANITIZE=fuzzer \
        -DZOREL_BUILD_TESTS=OFF -DZOREL_BUILD_TOOLS=OFF \
        -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22
fi
if [[ "$steps" == *" build "* ]]; then
  cmake --build "$build" --target zorel_fuzzers ${ZOREL_BUILD_JOBS:+-j "$ZOREL_BUILD_JOBS"}
fi
[[ "$steps" == *" run "* ]] || exit 0

rm -rf "$build/seeds"
"$build/fuzz/zorel-fuzz-seeds" "$build/seeds"
mkdir -p "$build/artifacts"

symbolizer="$(command -v llvm-symbolizer-22 || command -v llvm-symbolizer || true)"
export ASAN_OPTIONS="detect_leaks=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"

# Each target is one process on one core, so they run side by side; each
# leaves its exit status next to its log.
parallel="${ZOREL_FUZZ_JOBS:-$(nproc)}"
targets=()
failed=()
fuzz_target() {
  local target=$1 status=0
  shift
  "$build/fuzz/zorel_fuzz_$target" "$@" > "$build/$target.log" 2>&1 || status=$?
  echo "$status" > "$build/$target.status"
}
for target in host_state preset_file outside_xml settings shape_preset material front_plate; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  inputs=("$corpus" "$build/seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "== fuzzing $target for ${seconds}s"
  rm -f "$build/$target.status"
  fuzz_target "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${inputs[@]}" &
  targets+=("$target")
done
wait
for target in "${targets[@]}"; do
  if [ "$(cat "$build/$target.status" 2>/dev/null)" = 0 ]; then
    echo "== $target"
    grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|cov:" "$build/$target.log" | tail -n 2
  else
    failed+=("$target")
  fi
done
for target in "${failed[@]}"; do
  tail -n 80 "$build/$target.log"
  echo "fuzzing $target failed" >&2
done
[ ${#failed[@]} -eq 0 ]
