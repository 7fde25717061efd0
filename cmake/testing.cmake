# mk_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...])
# One CTest entry per test executable. On a cross build the executable runs
# through CMAKE_CROSSCOMPILING_EMULATOR (Wine), which needs the shared Wine
# session that the wine_session fixture starts.
function(mk_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main mk_warnings ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session)
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_session_start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh start ${MK_WINE_SESSION})
  add_test(NAME wine_session_stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-session.sh stop ${MK_WINE_SESSION})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 600)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)
endif()
