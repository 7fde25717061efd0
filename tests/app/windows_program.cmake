# The real program under Wine; on Linux the end-to-end tests cover it.
if(WIN32)
  mk_add_gtest(app_windows_program_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_program_test.cpp
    LIBS app_testkit
    TIMEOUT 120)
  target_compile_definitions(app_windows_program_test PRIVATE VOLTRACE_BIN="$<TARGET_FILE:voltrace>")
  add_dependencies(app_windows_program_test voltrace)
endif()
