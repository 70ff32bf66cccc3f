#!/usr/bin/env bash
# Line and branch coverage of the audio path (src/engine and src/dsp) reached by
# tests, from a Debug build in build/coverage whose audio path is instrumented for
# gcov (ZOREL_COVERAGE; the rest is the plain build's). The arguments go
# to ctest and choose the tests (default: the whole suite), for instance
#   scripts/coverage.sh -L realtime        the real-time session alone
#   scripts/coverage.sh -R '^GrainSpan'    the span renderer's tests
# ZOREL_COVERAGE_TARGETS (space-separated) builds only those targets, e.g.
# "realtime_tests". Prints every file's figures, then the totals; a branch counts
# as reached once it was taken. Measures only; fails nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/coverage

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON -DZOREL_COVERAGE=ON >/dev/null
if [ -n "${ZOREL_COVERAGE_TARGETS:-}" ]; then
  read -r -a targets <<<"$ZOREL_COVERAGE_TARGETS"
  cmake --build "$build" --target "${targets[@]}"
else
  cmake --build "$build"
fi

find "$build" -name '*.gcda' -delete
if ! ctest --test-dir "$build" -j "$(nproc)" "$@" >"$build/ctest.log" 2>&1; then
  echo "some tests failed or did not run; see $build/ctest.log"
fi

# gcov names each source once per object that compiled it; a header's figures are
# those of the object that reached most of it.
objects="src/CMakeFiles/Zorel.dir"
for area in engine dsp; do
  (cd "$build" && gcov -n -b -o "$objects/$area" "$objects/$area"/*.gcno 2>/dev/null)
done | awk '
  function figure(line,   p, n) {
    p = line; sub(/^[^:]*:/, "", p); n = p; sub(/%.*/, "", p); sub(/.* of /, "", n)
    return sprintf("%d %d", int(p * n / 100 + 0.5), n)
  }
  /^File / {
    file = $0; sub(/^File .*\/src\//, "src/", file); sub(/.$/, "", file)
    keep = file ~ /^src\/(engine|dsp)\//
    counted = 0
    next
  }
  # After the last file gcov adds its total, with no name before it.
  /^Lines executed:/ && counted++ { keep = 0 }
  keep && /^Lines executed:/ {
    split(figure($0), f, " ")
    if (! (file in lines) || f[1] > lines[file]) { lines[file] = f[1]; lineCount[file] = f[2] }
  }
  keep && /^Taken at least once:/ {
    split(figure($0), f, " ")
    if (! (file in branches) || f[1] > branches[file]) { branches[file] = f[1]; branchCount[file] = f[2] }
  }
  END {
    printf "%-48s %17s %17s\n", "file", "lines", "branches taken"
    for (file in lineCount) {
      printf "%-48s %7d / %-7d %7d / %-7d\n", file, lines[file], lineCount[file], branches[file], branchCount[file] | "sort"
      l += lines[file]; lc += lineCount[file]; b += branches[file]; bc += branchCount[file]
    }
    close("sort")
    printf "\naudio path (src/engine, src/dsp): lines %d of %d (%.1f %%), branches taken %d of %d (%.1f %%)\n",
           l, lc, lc ? 100 * l / lc : 0, b, bc, bc ? 100 * b / bc : 0
  }'
