#!/usr/bin/env bash
# Builds everything (plug-in, render host, tests) warning-strict and runs all
# tests, after four checked passes (set ZOREL_SKIP_SANITIZERS=1 to skip them):
#   - the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   - the whole suite built with ThreadSanitizer;
#   - the real-time test built with clang and RealtimeSanitizer, which fails on
#     any allocation, free, lock or blocking call inside the audio callback;
#   - the fuzz targets (scripts/fuzz.sh), each for ZOREL_FUZZ_SECONDS (default
#     30), failing on any crash, leak, timeout or running out of memory.
# The passes run in two lanes side by side, each with half of the cores, so one
# lane's tests and link steps overlap the other's compiling; the lanes take
# about as long as each other:
#   lane 1: AddressSanitizer, then the plain build;
#   lane 2: ThreadSanitizer, then the real-time build, then the fuzz targets.
# The sanitizer passes build only what their tests run. Each lane's output is
# printed when it ends; any failing step fails the run, once both lanes are
# done. At the end (also after a failure) a table gives each step's start and
# wall time and the number of tests it ran.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
half=$(( jobs > 1 ? jobs / 2 : 1 ))
strict=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOREL_WARNINGS_AS_ERRORS=ON)
clang=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22)

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
run_start=$(date +%s)

# note <pass> <step> <start> [what ran]: one row of the table.
note() {
  printf '%-8s %-10s %6ss %6ss  %s\n' "$1" "$2" "$(( $3 - run_start ))" "$(( $(date +%s) - $3 ))" "${4:-}" >> "$logs/stages"
}
# step <pass> <step> <command...>
step() {
  local pass=$1 what=$2 start
  start=$(date +%s)
  shift 2
  "$@" || { local status=$?; note "$pass" "$what" "$start" FAILED; return "$status"; }
  note "$pass" "$what" "$start"
}
# tests <pass> <build dir> <jobs> [ctest arguments...]
tests() {
  local pass=$1 build=$2 n=$3 start count
  shift 3
  start=$(date +%s)
  local status=0
  ctest --test-dir "$build" --output-on-failure -j "$n" "$@" 2>&1 | tee "$build/ctest.log" || status=$?
  count=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$build/ctest.log" | sed -E 's/([0-9]+) tests failed out of ([0-9]+)/\2 tests, \1 failed/' || echo "? tests")
  note "$pass" test "$start" "$count$([ "$status" -eq 0 ] || echo ", FAILED")"
  return "$status"
}
# fuzz <jobs>: every fuzz target at once, at most <jobs> at a time.
fuzz() {
  local start count
  local status=0
  start=$(date +%s)
  ZOREL_FUZZ_JOBS=$1 scripts/fuzz.sh run 2>&1 | tee "$logs/fuzz-run" || status=$?
  count=$(grep -c '^== fuzzing' "$logs/fuzz-run" || true)
  note fuzz run "$start" "$count targets$([ "$status" -eq 0 ] || echo ", FAILED")"
  return "$status"
}
# side_by_side <function>...: runs each in the background with its output in
# a log, waits for all, prints each log in turn and fails if any failed.
side_by_side() {
  local names=("$@") pids=() failed=() i
  for i in "${names[@]}"; do
    "$i" > "$logs/$i" 2>&1 &
    pids+=($!)
  done
  lane_pids=("${pids[@]}")
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${names[$i]}")
  done
  lane_pids=()
  for i in "${names[@]}"; do
    echo "==== $i"
    cat "$logs/$i"
  done
  for i in "${failed[@]}"; do
    echo "==== $i FAILED" >&2
  done
  [ ${#failed[@]} -eq 0 ]
}
table() {
  local status=$?
  echo
  echo "== stages (start and wall seconds from the start of the run; $jobs cores)"
  [ -f "$logs/stages" ] && sort -s -n -k3,3 "$logs/stages"
  printf '%-8s %-10s %6ss %6ss  %s\n' total "" 0 "$(( $(date +%s) - run_start ))" \
    "$([ "$status" -eq 0 ] && echo passed || echo FAILED)"
}
trap table EXIT
# Steps running in the background ignore an interrupt, so it stops them here.
lane_pids=()
stop_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_lanes() {
  local pid
  for pid in "${lane_pids[@]}"; do stop_tree "$pid"; done
}
trap 'stop_lanes; exit 130' INT
trap 'stop_lanes; exit 143' TERM

configure_asan()  { step asan configure cmake -S . -B build/ci-asan "${strict[@]}" -DZOREL_BUILD_TOOLS=OFF -DZOREL_BUILD_BENCH=OFF -DZOREL_SANITIZE=address; }
configure_tsan()  { step tsan configure cmake -S . -B build/ci-tsan "${strict[@]}" -DZOREL_BUILD_TOOLS=OFF -DZOREL_BUILD_BENCH=OFF -DZOREL_SANITIZE=thread; }
# clang's warnings are not the project's gate, so no -Werror here.
configure_rtsan() { step rtsan configure cmake -S . -B build/ci-rtsan "${clang[@]}" -DZOREL_SANITIZE=realtime; }
configure_fuzz()  { step fuzz configure scripts/fuzz.sh configure; }
configure_plain() { step plain configure cmake -S . -B build/ci "${strict[@]}"; }

lane1() {
  step asan build cmake --build build/ci-asan -j "$half" --target zorel_tests
  tests asan build/ci-asan "$half"
  plain "$half"
}
lane2() {
  step tsan build cmake --build build/ci-tsan -j "$half" --target zorel_tests
  tests tsan build/ci-tsan "$half"
  step rtsan build cmake --build build/ci-rtsan -j "$half" --target realtime_tests
  tests rtsan build/ci-rtsan "$half" -L realtime
  # libFuzzer on every entry point that takes outside bytes, a bounded time each.
  step fuzz build env ZOREL_BUILD_JOBS="$half" scripts/fuzz.sh build
  fuzz "$half"
}
# The plain build: everything, the plug-in, tools and benchmark included.
plain() {
  step plain build cmake --build build/ci -j "$1"
  tests plain build/ci "$1"
}

if [ "${ZOREL_SKIP_SANITIZERS:-0}" != "1" ]; then
  side_by_side configure_asan configure_tsan configure_rtsan configure_fuzz configure_plain
  side_by_side lane1 lane2
else
  configure_plain
  plain "$jobs"
fi
