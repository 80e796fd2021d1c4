#!/usr/bin/env bash
# ./test.sh [--long]: installs what is missing, builds, and runs every test: the normal build,
# the same tests under AddressSanitizer + UndefinedBehaviorSanitizer, and a short run of each
# fuzz target.
#
#   Rule 1: each phase prints "time: PHASE SECONDS" as it ends, and each test run its ten
#           slowest tests, so a phase or a test that grows shows at once.
#   Rule 2: the suite runs the soaks and the kill sweeps at a short size (a sample of the kill
#           points under the sanitizers), and under the sanitizers leaves out the screen cases
#           whose lines others run (tests/sanitizer_skip.txt); --long runs them all at full
#           size and fuzzes longer. Nothing that only --long runs is the only test of a
#           behaviour.
#   Rule 3: every count of parallel work comes from the CPUs this process may use (nproc
#           honours taskset), never from the machine's count.
#   Rule 4: every build type the project names (CMAKE_BUILD_TYPE Release, RelWithDebInfo,
#           Debug) is built in each run, so a type that stops building is seen: the release
#           tree is Release (its -O3 makes the compiler warn where -O2 does not), the sanitizer
#           tree Debug (asserts on, as plain Debug) and the fuzz tree RelWithDebInfo. The levels
#           are the program code's: the test files compile at -O0 in every tree that has them,
#           as their run costs no more that way and their build about a third of -O3's
#           (cmake/vorn.cmake).
#   Rule 5: ctest orders the tests by the seconds they took before, longest first; a fresh
#           clone has the seconds of tests/costs/ (scripts/test-costs.sh refreshes them).
#   Rule 6: the next build compiles beside a test run, at the lowest priority: the tail of a
#           test run, where a few long sweeps hold a few CPUs, leaves the others idle, and the
#           build fills them. So a "tests" phase also holds part of the next build, and the
#           build's own phase is what was left of it when the tests ended.
set -euo pipefail
cd "$(dirname "$0")"

long=0
case "${1:-}" in
  --long) long=1 ;;
  "") ;;
  *) echo "usage: ./test.sh [--long]" >&2; exit 2 ;;
esac
if [ "$long" = 1 ]; then
  export VORN_LONG=1
  export FUZZ_SECONDS=${FUZZ_SECONDS:-300}
fi

jobs=$(nproc)
passed=0
failed=0
phase_started=$SECONDS

# phase NAME: prints the seconds since the previous phase ended.
phase_times=()
phase() {
  echo "time: $1 $((SECONDS - phase_started))"
  phase_times+=("$1 $((SECONDS - phase_started))")
  phase_started=$SECONDS
}

# in_background NAME COMMAND...: starts a build beside what follows (rule 6), its output kept
# apart so that it does not interleave with a test run's; await NAME ends it.
declare -A background_pid background_log
in_background() {
  local name=$1
  shift
  background_log[$name]=$(mktemp)
  # A process group of its own (setsid), so that ending the run ends the compilers under it too.
  setsid nice -n 19 "$@" >"${background_log[$name]}" 2>&1 &
  background_pid[$name]=$!
}

# await NAME: waits for a build in_background started; its last lines on success, all of it on
# failure, which ends the run.
await() {
  local rc=0
  wait "${background_pid[$1]}" || rc=$?
  if [ "$rc" = 0 ]; then
    tail -3 "${background_log[$1]}"
  else
    cat "${background_log[$1]}"
    echo "$1 failed" >&2
  fi
  rm -f "${background_log[$1]}"
  unset "background_pid[$1]"
  return $rc
}

# A failed phase ends the script: a build still running beside it goes with it. The phases'
# times come once more as the last line, so that a log read from its end has them all.
finish() {
  for pid in "${background_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  local IFS=,
  echo "phases:${phase_times[*]/#/ }; total $SECONDS s"
}
trap finish EXIT

# run_ctest DIR KIND: runs one configuration's tests, adds up their verdicts and prints the ten
# slowest. A tree without cost data of its own (a fresh clone) gets tests/costs/KIND.txt, so
# the long tests start first (scripts/test-costs.sh).
run_ctest() {
  local log
  log=$(mktemp)
  if [ ! -f "$1/Testing/Temporary/CTestCostData.txt" ] && [ -f "tests/costs/$2.txt" ]; then
    mkdir -p "$1/Testing/Temporary"
    cp "tests/costs/$2.txt" "$1/Testing/Temporary/CTestCostData.txt"
  fi
  local rc=0
  ctest --test-dir "$1" --output-on-failure -j "$jobs" | tee "$log" || rc=$?
  local total bad
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  echo "slowest tests of $1:"
  # awk, not head: head would close the pipe early, sort would die of SIGPIPE, and pipefail
  # would make that the script's exit status.
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" |
    sort -rn | awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
  # Each failed test's own output once more, last: a log read from its end (a CI summary) shows
  # why it failed, not only its name. A failure that does not come back on a rerun is known by
  # this alone.
  if [ "$rc" != 0 ]; then
    awk 'function flush() { for (i = (n > 60 ? n - 60 : 0); i < n; i++) print buf[i % 60]; n = 0 }
         /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { flush(); keep = ($0 !~ / Passed +[0-9.]+ sec$/) }
         /^ *Start +[0-9]+:/ || /tests failed out of/ { flush(); keep = 0 }
         keep { buf[n++ % 60] = $0 }
         END { flush() }' "$log" |
      sed 's/^/  failed: /'
  fi
  rm -f "$log"
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  return $rc
}

./scripts/install-deps.sh
phase install

./scripts/build.sh release
phase "release build"
in_background "sanitizer build" ./scripts/build.sh asan
run_ctest build release
phase "release tests"

await "sanitizer build"
phase "sanitizer build"
fuzz=0
if command -v clang++ >/dev/null && ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  fuzz=1
  # Only the fuzz targets and the runtime they reach: the rest needs a newer clang.
  targets=()
  for src in fuzz/*_fuzz.cpp; do targets+=("fuzz_$(basename "$src" _fuzz.cpp)"); done
  in_background "fuzz build" ./scripts/build.sh fuzz "${targets[@]}"
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 run_ctest build-asan asan
phase "sanitizer tests"

if [ "$fuzz" = 1 ]; then
  await "fuzz build"
  phase "fuzz build"
  # The targets are independent: they run side by side.
  pids=()
  for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=fuzz/corpus/${name#fuzz_}
    mkdir -p build-fuzz/corpus/"$name"
    echo "fuzz: $name"
    "$target" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=0 \
      build-fuzz/corpus/"$name" $( [ -d "$corpus" ] && echo "$corpus" ) 2>build-fuzz/"$name".log &
    pids+=("$!:$name")
  done
  fuzz_failed=0
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      tail -50 build-fuzz/"${entry#*:}".log
      fuzz_failed=1
    fi
  done
  phase "fuzz runs"
  [ "$fuzz_failed" = 0 ] || exit 1
fi

echo "tests: $passed passed, $failed failed"
