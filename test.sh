#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, and a short
# run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
passed=0
failed=0

# run_ctest DIR: runs one configuration's test programs and adds up their verdicts.
run_ctest() {
  local log
  log=$(mktemp)
  local rc=0
  # The soak (label "soak") runs here at its short size: 4 workstations for 60 s in the normal
  # build, 2 for 15 s under the sanitizers. The long run is by hand (tests/soak/soak_test.cpp).
  ctest --test-dir "$1" --output-on-failure -j "$jobs" | tee "$log" || rc=$?
  local total bad
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  rm -f "$log"
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  return $rc
}

./scripts/build.sh release
run_ctest build

./scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-asan

if command -v clang++ >/dev/null && ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  # Only the fuzz targets and the runtime they reach: the rest needs a newer clang.
  targets=()
  for src in fuzz/*_fuzz.cpp; do targets+=("fuzz_$(basename "$src" _fuzz.cpp)"); done
  ./scripts/build.sh fuzz "${targets[@]}"
  for target in build-fuzz/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=fuzz/corpus/${name#fuzz_}
    mkdir -p build-fuzz/corpus/"$name"
    echo "fuzz: $name"
    "$target" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=0 \
      build-fuzz/corpus/"$name" $( [ -d "$corpus" ] && echo "$corpus" ) 2>build-fuzz/"$name".log \
      || { tail -50 build-fuzz/"$name".log; exit 1; }
  done
fi

echo "programs: $passed passed, $failed failed"
