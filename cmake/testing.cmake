# Test code is optimised at -O1 in the optimised trees: -O2 on GoogleTest's
# expanded assertions costs about half again the compile time of a test file
# and buys nothing for code that runs once per build (the tests run as fast).
# The code under test keeps the tree's own flags.
set(MK_TEST_CODE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
if(CMAKE_CROSSCOMPILING)
  # GoogleTest itself, when the cross build compiles it.
  target_compile_options(gtest PRIVATE ${MK_TEST_CODE_OPTIONS})
  target_compile_options(gtest_main PRIVATE ${MK_TEST_CODE_OPTIONS})
endif()

# GoogleTest's header and the standard headers that test files use most,
# compiled once for every test source (most of what a test file costs to
# compile is those headers); mk_gtest_pch(TARGET) gives them to a target of
# test code, as mk_add_gtest does to its executables.
file(WRITE ${CMAKE_BINARY_DIR}/mk_gtest_pch.cpp "// GoogleTest's precompiled header is made with this target.\n")
add_library(mk_gtest_pch STATIC ${CMAKE_BINARY_DIR}/mk_gtest_pch.cpp)
target_link_libraries(mk_gtest_pch PUBLIC GTest::gtest mk_warnings)
target_precompile_headers(mk_gtest_pch PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint>
                          <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex>
                          <optional> <random> <thread>)
target_compile_options(mk_gtest_pch PRIVATE ${MK_TEST_CODE_OPTIONS})
function(mk_gtest_pch target)
  target_precompile_headers(${target} REUSE_FROM mk_gtest_pch)
endfunction()

# mk_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...] [TIMEOUT s]
#              [SPLIT SUITES|CASES] [COST s])
# A GoogleTest executable and its CTest entries: one entry NAME, or with
# SPLIT one entry per test suite (NAME.Suite) or per test case
# (NAME.Suite.Case) found in the sources, so that the cases of a long
# executable run side by side; NAME.others then runs whatever the sources
# declare in a form not recognised here (normally nothing). On a cross build
# the executable runs through CMAKE_CROSSCOMPILING_EMULATOR: under Wine, in a
# session of its own copied from the prefix that the build prepares. COST,
# about the seconds of the longest entry, makes CTest start the entries before
# the short ones, which then fill the cores at the end: a fresh tree has no
# timings of its own yet, and would start them in the order they were added.
function(mk_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;SPLIT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main mk_warnings ${T_LIBS})
  mk_gtest_pch(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_SPLIT)
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  else()
    mk_gtest_filters(filters labels "${T_SPLIT}" ${T_SOURCES})
    set(tests)
    set(all_filters)
    foreach(filter label IN ZIP_LISTS filters labels)
      add_test(NAME ${name}.${label} COMMAND ${name} --gtest_filter=${filter})
      list(APPEND tests ${name}.${label})
      list(APPEND all_filters ${filter})
    endforeach()
    list(JOIN all_filters ":" covered)
    add_test(NAME ${name}.others COMMAND ${name} --gtest_filter=-${covered})
    list(APPEND tests ${name}.others)
  endif()
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(T_COST)
    set_tests_properties(${tests} PROPERTIES COST ${T_COST})
  endif()
endfunction()

# The GoogleTest filters of the suites (mode SUITES) or cases (CASES) that
# the sources declare with TEST, TEST_F or TEST_P on one line, and a CTest
# name for each. Parameterised cases carry an instantiation prefix and an
# index: */Suite.Case/*.
function(mk_gtest_filters out_filters out_labels mode)
  set(filters)
  set(labels)
  foreach(source ${ARGN})
    file(STRINGS ${source} lines REGEX "^TEST(_F|_P)?\\(")
    foreach(line ${lines})
      if(NOT line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
        continue()
      endif()
      set(suite ${CMAKE_MATCH_2})
      if(mode STREQUAL "CASES")
        set(label ${suite}.${CMAKE_MATCH_3})
        set(filter ${suite}.${CMAKE_MATCH_3})
        set(parameterised_filter */${filter}/*)
      elseif(mode STREQUAL "SUITES")
        set(label ${suite})
        set(filter ${suite}.*)
        set(parameterised_filter */${filter})
      else()
        message(FATAL_ERROR "mk_add_gtest: SPLIT takes SUITES or CASES, not '${mode}'")
      endif()
      if(CMAKE_MATCH_1 STREQUAL "_P")
        set(filter ${parameterised_filter})
      endif()
      if(NOT label IN_LIST labels)
        list(APPEND labels ${label})
        list(APPEND filters ${filter})
      endif()
    endforeach()
  endforeach()
  set(${out_filters} ${filters} PARENT_SCOPE)
  set(${out_labels} ${labels} PARENT_SCOPE)
endfunction()

if(CMAKE_CROSSCOMPILING AND BUILD_TESTING)
  # The Wine prefix that every Windows test copies, made once by the build
  # (wineboot takes seconds; it runs beside the compiling) and again when
  # Wine's own setup file or the script changes.
  set(mk_wine_inf /usr/share/wine/wine.inf)
  if(NOT EXISTS ${mk_wine_inf})
    set(mk_wine_inf)
  endif()
  add_custom_command(OUTPUT ${MK_WINE_TEMPLATE}/ready
                     COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh prepare ${MK_WINE_TEMPLATE}
                     DEPENDS ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh ${PROJECT_SOURCE_DIR}/cmake/wine-env.sh
                             ${mk_wine_inf}
                     COMMENT "Preparing the Wine prefix of the Windows tests")
  add_custom_target(wine_template ALL DEPENDS ${MK_WINE_TEMPLATE}/ready)
endif()
