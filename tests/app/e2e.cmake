if(NOT WIN32)
  mk_add_gtest(app_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp
    LIBS app_testkit
    TIMEOUT 180
    SPLIT CASES
    COST 10)
  target_compile_definitions(app_e2e_test PRIVATE VOLTRACE_BIN="$<TARGET_FILE:voltrace>"
                             VOLTRACE_NVML_STANDIN="$<TARGET_FILE:nvml_standin>")
  add_dependencies(app_e2e_test voltrace nvml_standin)
endif()
