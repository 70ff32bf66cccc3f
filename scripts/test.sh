#!/usr/bin/env bash
# Builds everything (plug-in, render host, tests) warning-strict and runs all
# tests, after four checked passes (set ZOREL_SKIP_SANITIZERS=1 to skip them):
#   - the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   - the whole suite built with ThreadSanitizer;
#   - the real-time test built with clang and RealtimeSanitizer, which fails on
#     any allocation, free, lock or blocking call inside the audio callback;
#   - the fuzz targets (scripts/fuzz.sh), each for ZOREL_FUZZ_SECONDS (default
#     30), failing on any crash, leak, timeout or running out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
strict=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON -DZOREL_BUILD_TOOLS=OFF)

if [ "${ZOREL_SKIP_SANITIZERS:-0}" != "1" ]; then
  build=build/ci-asan
  cmake -S . -B "$build" "${strict[@]}" -DZOREL_SANITIZE=address
  cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"

  build=build/ci-tsan
  cmake -S . -B "$build" "${strict[@]}" -DZOREL_SANITIZE=thread
  cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"

  # clang's warnings are not the project's gate, so no -Werror here.
  build=build/ci-rtsan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_SANITIZE=realtime \
        -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22
  cmake --build "$build" --target realtime_tests
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L realtime

  # libFuzzer on every entry point that takes outside bytes, a bounded time each.
  scripts/fuzz.sh
fi

build=build/ci
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
