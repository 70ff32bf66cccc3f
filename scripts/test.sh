#!/usr/bin/env bash
# Builds everything (plug-in, render host, tests) warning-strict and runs all
# tests, after four checked passes (set ZOREL_SKIP_SANITIZERS=1 to skip them):
#   - the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   - the whole suite built with ThreadSanitizer;
#   - the real-time test built with clang and RealtimeSanitizer, which fails on
#     any allocation, free, lock or blocking call inside the audio callback;
#   - the fuzz targets (scripts/fuzz.sh), each for ZOREL_FUZZ_SECONDS (default
#     30), failing on any crash, leak, timeout or running out of memory.
# At the end (also after a failure) it prints each step's wall time, so what a
# run costs stays visible.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
strict=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON -DZOREL_BUILD_TOOLS=OFF)

run_start=$(date +%s)
steps=()
# step <pass> <what> <command...>: runs one step and notes its wall time.
step() {
  local pass=$1 what=$2 start
  shift 2
  start=$(date +%s)
  "$@"
  steps+=("$(printf '%-10s %-10s %6ss' "$pass" "$what" "$(( $(date +%s) - start ))")")
}
# tests <pass> <build dir> <ctest arguments...>: a step that runs ctest and
# notes how many tests ran.
tests() {
  local pass=$1 build=$2 start count
  shift 2
  start=$(date +%s)
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$build/ctest.log"
  count=$(grep -Eo 'tests failed out of [0-9]+' "$build/ctest.log" | grep -Eo '[0-9]+$' || echo "?")
  steps+=("$(printf '%-10s %-10s %6ss  %s tests' "$pass" "test" "$(( $(date +%s) - start ))" "$count")")
}
# fuzz: a step that runs every fuzz target and notes how many ran.
fuzz() {
  local start count
  start=$(date +%s)
  scripts/fuzz.sh run 2>&1 | tee build/fuzz/run.log
  count=$(grep -c '^== fuzzing' build/fuzz/run.log || true)
  steps+=("$(printf '%-10s %-10s %6ss  %s targets' "fuzz" "run" "$(( $(date +%s) - start ))" "$count")")
}
table() {
  local status=$?
  echo
  echo "== stages (wall seconds)"
  printf '%s\n' "${steps[@]}"
  printf '%-10s %-10s %6ss  %s\n' "total" "" "$(( $(date +%s) - run_start ))" \
    "$([ "$status" -eq 0 ] && echo passed || echo "FAILED")"
}
trap table EXIT

if [ "${ZOREL_SKIP_SANITIZERS:-0}" != "1" ]; then
  build=build/ci-asan
  step asan configure cmake -S . -B "$build" "${strict[@]}" -DZOREL_SANITIZE=address
  step asan build cmake --build "$build"
  tests asan "$build"

  build=build/ci-tsan
  step tsan configure cmake -S . -B "$build" "${strict[@]}" -DZOREL_SANITIZE=thread
  step tsan build cmake --build "$build"
  tests tsan "$build"

  # clang's warnings are not the project's gate, so no -Werror here.
  build=build/ci-rtsan
  step rtsan configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_SANITIZE=realtime \
        -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22
  step rtsan build cmake --build "$build" --target realtime_tests
  tests rtsan "$build" -L realtime

  # libFuzzer on every entry point that takes outside bytes, a bounded time each.
  step fuzz configure scripts/fuzz.sh configure
  step fuzz build scripts/fuzz.sh build
  fuzz
fi

build=build/ci
step plain configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON
step plain build cmake --build "$build"
tests plain "$build"
