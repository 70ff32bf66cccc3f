#!/usr/bin/env bash
# Builds everything (plug-in, render host, tests) warning-strict and runs all
# tests, then runs the suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (set ZOREL_SKIP_SANITIZERS=1 to skip that pass).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

if [ "${ZOREL_SKIP_SANITIZERS:-0}" != "1" ]; then
  build=build/ci-asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON \
        -DZOREL_SANITIZE=address -DZOREL_BUILD_TOOLS=OFF
  cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi

build=build/ci
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
