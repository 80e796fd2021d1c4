# Build conventions shared by every target of the project.

set(VORN_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12 at -O3 (the Release build type) misreads libstdc++'s std::string inserts, as in
# "text" + std::string, as overlapping copies (GCC bug 105329, mended in GCC 13): its -Wrestrict
# findings there are noise that would fail the build, so that one compiler goes without them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VORN_WARNINGS -Wno-restrict)
endif()

if(VORN_SANITIZE)
  # Optimised under the sanitizers, GCC reports fields of instrumented objects as maybe used
  # uninitialised where they are not; the release build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VORN_WARNINGS -Wno-maybe-uninitialized)
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Instrumented programs carry a descriptor and a red zone for every global and literal: as
  # position-independent executables they need about a million relocations at each start,
  # which took half of a start's CPU (test_posting 311 ms against 181, posttool 334 against
  # 167). The tests and their tools start thousands of times; this tree ships nothing.
  add_link_options(-fsanitize=address,undefined -no-pie)
endif()

# VORN_UNITY compiles the program's own files VORN_UNITY_BATCH to a unit; the sanitizer tree
# turns it on (scripts/build.sh). There most of a small file's compile time went into the
# headers it shares with its neighbours and their inline code, once per file: the runtime's
# libraries measured 295 against 136 CPU-seconds in units of eight. At -O3 the optimiser's
# own work is most of it and units gained nothing (posting, framework and core: 171 against
# 166 s), so the release tree compiles file by file, which also rebuilds one file quicker.
# So every name at file scope of a .cpp (anonymous namespace, static) is unique within its
# library or program (scripts/unity-names.py, the test unity_names), no .cpp says `using
# namespace` outside a namespace block of its own, and every header has its include guard.
option(VORN_UNITY "compile the program's files in units of VORN_UNITY_BATCH" OFF)
set(VORN_UNITY_BATCH 8)

# _vorn_unity(TARGET): the program's files of TARGET compiled as the comment above says.
function(_vorn_unity target)
  if(VORN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORN_UNITY_BATCH})
  endif()
endfunction()

# vorn_library(NAME [DEPS ...]): one static library per runtime module and per
# subsystem folder, made of every .cpp in its folder except a program's main.cpp.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A folder whose modules are still to come: an empty library that passes its dependencies on.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _vorn_unity(${name})
endfunction()

# vorn_program(NAME SOURCES ... DEPS ...)
function(vorn_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _vorn_unity(${name})
endfunction()

include(GoogleTest)

# Test code is compiled for what it costs to build, not to run: the time of a test goes into
# the program's code (built as its tree says) and the processes it starts, so test files get
# no optimisation and only line tables (enough for a backtrace and the sanitizers' reports).
# -O0 measured a fifth less compile time than -Og on test_posting (77.6 s against 100.1 s user);
# every test program's files took 451 CPU-s at -O0, 705 at -O1, 1,015 at -O2 and 1,216 at -O3
# (no ccache), and the release test run (ctest -j6) as much CPU with them at -O0 as at -O1
# (425 and 538 CPU-s against 480, the spread of a loaded machine). These options come after the
# tree's own on the command line, so they reach the test files alone: the program code keeps
# the release tree's -O3 and its warnings (test.sh rule 4). At -O1 and above GCC 12 also reports
# uninitialised reads and out-of-bounds copies in std::string code inlined into test bodies that
# are not there, which -Werror would turn into failed builds.
set(VORN_TEST_OPTIONS -O0 -g1)
# Test files of one program are compiled this many to a unit: the fixture headers' inline
# code (the companies, the screens' helpers) is then generated once a unit instead of once a
# file, which measured 2.6 times less compile time for a program of twelve files.
set(VORN_TEST_UNITY_BATCH 8)
set(VORN_TEST_PCH <gtest/gtest.h> <algorithm> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <filesystem>
                  <fstream> <functional> <iterator> <map> <memory> <optional> <set> <sstream> <string>
                  <thread> <utility> <vector> <sys/stat.h> <sys/wait.h> <unistd.h>
                  <runtime/core/codepage.h> <runtime/core/date.h> <runtime/core/strfn.h>
                  <runtime/dbf/workarea.h> <runtime/term/keys.h>)

# _vorn_test_pch(): made by the first vorn_tests, in the tests' folder, so that a tree without
# tests (the fuzz build) has neither target.
function(_vorn_test_pch)
  # What every test program is compiled with besides its own include folders: one set of flags,
  # so that all of them can read one precompiled header (vorn_tests rule 4). The compiler refuses
  # a precompiled header under another definition of a macro it reads, which -Winvalid-pch and
  # -Werror turn into a failed build, so a program that drifts from this set is seen at once. The
  # terminal library's feature macros and -pthread (which GIO asks of the launcher's library) are
  # given to all, as they reach most test programs through their libraries anyway.
  add_library(vorn_test_flags INTERFACE)
  target_compile_options(vorn_test_flags INTERFACE ${VORN_WARNINGS} ${VORN_TEST_OPTIONS} -pthread
                         $<TARGET_PROPERTY:PkgConfig::NCURSESW,INTERFACE_COMPILE_OPTIONS>)
  target_compile_definitions(vorn_test_flags INTERFACE
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VORN_BUILD_DIR="${CMAKE_BINARY_DIR}" VORN_ETALON_OUT="${CMAKE_BINARY_DIR}/etalon-out"
    VORN_CRASH_FOLDERS="${CMAKE_BINARY_DIR}/crash-folders" VORN_SOAK_KEEP="${CMAKE_BINARY_DIR}/soak-failed"
    $<$<BOOL:${VORN_SANITIZE}>:VORN_SANITIZE>)
  target_link_libraries(vorn_test_flags INTERFACE GTest::gtest fmt::fmt Threads::Threads)

  # The one precompiled header of the test programs, built once a tree: a header of fixtures
  # would be parsed once a program instead (measured: 260 s of a build's 2,500 went into the
  # programs' own precompiled headers), while each unity unit of a program reads its fixtures once.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vorn_test_pch.cpp CONTENT "// carrier of the tests' precompiled header\n")
  add_library(vorn_test_pch OBJECT ${CMAKE_BINARY_DIR}/vorn_test_pch.cpp)
  target_link_libraries(vorn_test_pch PRIVATE vorn_test_flags)
  target_precompile_headers(vorn_test_pch PRIVATE ${VORN_TEST_PCH})
endfunction()

# vorn_tests(NAME DIR DEPS ...): one test program of every *_test.cpp in DIR.
#
#   Rule 1: every test case is a CTest test of its own, "NAME.Suite.Case", so ctest -j spreads
#           the cases of one program over the cores and the slowest case, not the slowest
#           program, sets the wall time. The cases are listed when ctest starts (PRE_TEST), so a
#           case added to a file needs no new configure.
#   Rule 2: every case carries the label NAME, so `ctest -L test_posting` runs one program,
#           unless its group names a label of its own (`ctest -L crash`).
#   Rule 3: cases that need other properties (a sweep's PROCESSORS, a soak's label) are named
#           by vorn_test_group before the end of the folder; the rest get the defaults.
#   Rule 4: every program reads the one precompiled header of gtest and the standard headers
#           the tests share (vorn_test_pch), so every program is compiled with the flags and
#           definitions of vorn_test_flags and adds none that a header could read.
#   Rule 5: the program's files are compiled VORN_TEST_UNITY_BATCH to a unit, so every name
#           at file scope of a test file (anonymous namespace, static) is unique within its
#           folder, and no file says `using namespace` outside a namespace block of its own.
function(vorn_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fixture.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT TARGET vorn_test_pch)
    _vorn_test_pch()
  endif()
  add_executable(${name} ${sources})
  # Under the sanitizers VORN_SANITIZE (of vorn_test_flags) makes the kill sweeps take a sample:
  # runs are several times slower there.
  target_link_libraries(${name} PRIVATE vorn_test_flags ${ARG_DEPS} GTest::gtest_main)
  # The crash tests' kill switch (runtime/dbf/kill_switch.h rule 4), in test programs only.
  target_link_libraries(${name} PRIVATE rt_kill_switch)
  target_precompile_headers(${name} REUSE_FROM vorn_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORN_TEST_UNITY_BATCH})
  # A deferred call reads its variables when it runs: the name goes in as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vorn_discover [[${name}]])")
endfunction()

# vorn_test_group(NAME FILTER PROPERTIES ...): the cases of program NAME that the gtest
# FILTER (patterns joined by ':', no negatives) matches are registered with these CTest
# properties instead of the defaults.
function(vorn_test_group name filter)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set_property(TARGET ${name} APPEND PROPERTY VORN_GROUP_FILTERS "${filter}")
  get_property(groups TARGET ${name} PROPERTY VORN_GROUP_FILTERS)
  list(LENGTH groups index)
  # The properties travel through a property of their own: a list inside a list flattens.
  set_property(TARGET ${name} PROPERTY VORN_GROUP_PROPERTIES_${index} "${ARG_PROPERTIES}")
endfunction()

# The defaults of a case: a case that waits this long hangs. Fixture companies are laid out
# once per run into the build tree's "fixture-cache" (tests/framework/layout_cache.h), which
# the test fixture_cache_clear empties before the first case that uses it.
set(VORN_TEST_TIMEOUT 600)
set(VORN_TEST_DEFAULTS TIMEOUT ${VORN_TEST_TIMEOUT}
    ENVIRONMENT VORN_FIXTURE_CACHE=${CMAKE_BINARY_DIR}/fixture-cache FIXTURES_REQUIRED fixture_cache)

# The screen cases the sanitizer run leaves out (tests/CMakeLists.txt says why), unless
# VORN_SANITIZE_EVERY_CASE asks for all of them (./test.sh --long).
set(VORN_SANITIZER_SKIP ${PROJECT_SOURCE_DIR}/tests/sanitizer_skip.txt)
option(VORN_SANITIZE_EVERY_CASE "run every case under the sanitizers" OFF)

# _vorn_skipped(NAME VAR): the gtest names ("Suite.Case", ':'-joined) of program NAME's cases
# that this tree leaves out, or nothing.
function(_vorn_skipped name var)
  set(skipped "")
  if(VORN_SANITIZE AND NOT VORN_SANITIZE_EVERY_CASE AND EXISTS ${VORN_SANITIZER_SKIP})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORN_SANITIZER_SKIP})
    file(STRINGS ${VORN_SANITIZER_SKIP} rows REGEX "^${name}\\.")
    foreach(row IN LISTS rows)
      string(LENGTH "${name}." prefix)
      string(SUBSTRING "${row}" ${prefix} -1 case)
      string(APPEND skipped ":${case}")
    endforeach()
    if(skipped)
      string(SUBSTRING "${skipped}" 1 -1 skipped)
    endif()
  endif()
  set(${var} "${skipped}" PARENT_SCOPE)
endfunction()

# Each case is registered under its gtest name (NO_PRETTY_VALUES): CMake's pretty names print a
# case's parameter, which for a struct is its raw bytes, pointers included, so the name changed
# from one build to the next and the case's recorded cost (tests/costs/) never carried over.
function(_vorn_discover name)
  get_property(groups TARGET ${name} PROPERTY VORN_GROUP_FILTERS)
  _vorn_skipped(${name} skipped)
  set(others "")
  set(index 0)
  foreach(filter IN LISTS groups)
    math(EXPR index "${index} + 1")
    get_property(properties TARGET ${name} PROPERTY VORN_GROUP_PROPERTIES_${index})
    set(group_filter "${filter}")
    if(skipped)
      string(APPEND group_filter "-${skipped}")
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "${group_filter}" DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS ${name} ${VORN_TEST_DEFAULTS} ${properties})
    string(APPEND others ":${filter}")
  endforeach()
  if(skipped)
    string(APPEND others ":${skipped}")
  endif()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    set(others "-${others}")
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "${others}" DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${name} ${VORN_TEST_DEFAULTS})
endfunction()

# The fuzz configuration instruments every library for libFuzzer's coverage.
if(VORN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
