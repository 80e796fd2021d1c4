#!/usr/bin/env bash
# build.sh [release|asan|fuzz|coverage] [TARGET ...]: configures (once) and builds one
# configuration, all of it or only the targets named.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
# VORN_JOBS caps the parallel compiles where several builds share one machine.
jobs=${VORN_JOBS:-$(nproc)}
# Line tables are all the debug information a backtrace, the error log's frames and the
# sanitizers' reports use; full debug information costs a third of the compile time. The
# sanitizer build is optimised a little: -O0 makes every instrumented test run several times
# slower, -O1 keeps the reports exact.
case "$kind" in
  # The Release build type, CMake's -O3 with line tables added: -O3 makes the compiler warn
  # where -O2 does not, so the type a packager picks is the one every run builds.
  release) dir=build;      opts=(-DCMAKE_BUILD_TYPE=Release
                                 "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -g1 -DNDEBUG"
                                 "-DCMAKE_C_FLAGS_RELEASE=-O3 -g1 -DNDEBUG") ;;
  # VORN_LONG (./test.sh --long) runs every case under the sanitizers, the screen cases of
  # tests/sanitizer_skip.txt too.
  # Its program files compile in units (VORN_UNITY, cmake/vorn.cmake): the libraries in less than
  # half their time, the whole tree (tests already in units) in a sixth less.
  asan)    dir=build-asan; opts=(-DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF -DVORN_UNITY=ON
                                 -DVORN_SANITIZE_EVERY_CASE=$([ -n "${VORN_LONG:-}" ] && echo ON || echo OFF)
                                 "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1") ;;
  fuzz)    dir=build-fuzz; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF
                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  # Line coverage of each test, for the choice of the cases the sanitizer run leaves out
  # (scripts/sanitizer_selection.py); never shipped, never run by test.sh.
  coverage) dir=build-cov; opts=(-DCMAKE_BUILD_TYPE=Debug -DVORN_BENCH=OFF
                                 "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1 --coverage" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1 --coverage"
                                 "-DCMAKE_EXE_LINKER_FLAGS=--coverage") ;;
  *) echo "build.sh: unknown configuration $kind" >&2; exit 2 ;;
esac
# Configured each time, so that a changed option above reaches a build tree made before it.
cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "$@"
else
  cmake --build "$dir" -j "$jobs"
fi
