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
  add_link_options(-fsanitize=address,undefined)
endif()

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
endfunction()

# vorn_program(NAME SOURCES ... DEPS ...)
function(vorn_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

include(GoogleTest)

# Test code is compiled for what it costs to build, not to run: the time of a test goes into
# the program's code and the processes it starts, so -Og and line tables (enough for a
# backtrace and the sanitizers' reports) cost a third of -O2's compile time at no cost in
# what it checks.
set(VORN_TEST_OPTIONS -Og -g1)
# Test files of one program are compiled this many to a unit: the fixture headers' inline
# code (the companies, the screens' helpers) is then generated once a unit instead of once a
# file, which measured 2.6 times less compile time for a program of twelve files.
set(VORN_TEST_UNITY_BATCH 8)
set(VORN_TEST_PCH <gtest/gtest.h> <algorithm> <cstdint> <filesystem> <fstream> <functional> <map>
                  <memory> <optional> <set> <sstream> <string> <vector>)

# vorn_tests(NAME DIR DEPS ... [PCH HEADER ...]): one test program of every *_test.cpp in DIR.
#
#   Rule 1: every test case is a CTest test of its own, "NAME.Suite.Case", so ctest -j spreads
#           the cases of one program over the cores and the slowest case, not the slowest
#           program, sets the wall time. The cases are listed when ctest starts (PRE_TEST), so a
#           case added to a file needs no new configure.
#   Rule 2: every case carries the label NAME, so `ctest -L test_posting` runs one program,
#           unless its group names a label of its own (`ctest -L crash`).
#   Rule 3: cases that need other properties (a sweep's PROCESSORS, a soak's label) are named
#           by vorn_test_group before the end of the folder; the rest get the defaults.
#   Rule 4: the program is compiled against a precompiled header of gtest, the standard
#           headers the tests share and the fixture headers named after PCH, parsed once a
#           program instead of once a file.
#   Rule 5: the program's files are compiled VORN_TEST_UNITY_BATCH to a unit, so every name
#           at file scope of a test file (anonymous namespace, static) is unique within its
#           folder, and no file says `using namespace` outside a namespace block of its own.
function(vorn_tests name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fixture.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS} ${VORN_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # The crash tests' kill switch (runtime/dbf/kill_switch.h rule 4), in test programs only.
  target_link_libraries(${name} PRIVATE rt_kill_switch)
  target_compile_definitions(${name} PRIVATE
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(VORN_SANITIZE)
    # Runs are several times slower under the sanitizers: the kill sweeps take a sample there.
    target_compile_definitions(${name} PRIVATE VORN_SANITIZE)
  endif()
  target_precompile_headers(${name} PRIVATE ${VORN_TEST_PCH} ${ARG_PCH})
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

function(_vorn_discover name)
  get_property(groups TARGET ${name} PROPERTY VORN_GROUP_FILTERS)
  set(others "")
  set(index 0)
  foreach(filter IN LISTS groups)
    math(EXPR index "${index} + 1")
    get_property(properties TARGET ${name} PROPERTY VORN_GROUP_PROPERTIES_${index})
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "${filter}" DISCOVERY_MODE PRE_TEST
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name} ${VORN_TEST_DEFAULTS} ${properties})
    string(APPEND others ":${filter}")
  endforeach()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    set(others "-${others}")
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "${others}" DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name} ${VORN_TEST_DEFAULTS})
endfunction()

# The fuzz configuration instruments every library for libFuzzer's coverage.
if(VORN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
