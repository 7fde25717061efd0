# scripts/layers.sh, the check of the one-way layers, on copies of the
# program's folders with upward includes planted. Linux only (the script is
# bash over the sources, the same on both platforms).
if(NOT WIN32)
  add_test(NAME scripts_layers_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/layers_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(scripts_layers_test PROPERTIES TIMEOUT 120 LABELS scripts)
endif()
