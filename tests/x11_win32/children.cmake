if(WIN32)
  # The child process the registry tests start, kill and collect; it lies
  # beside the test executable.
  add_executable(x11w_child_helper ${CMAKE_CURRENT_LIST_DIR}/child_helper.cpp)
  mk_add_gtest(x11w_children_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/children_test.cpp LIBS x11_win32 LABELS x11_win32)
  add_dependencies(x11w_children_test x11w_child_helper)
  target_compile_definitions(x11w_children_test PRIVATE
    CHILD_HELPER="$<TARGET_FILE_NAME:x11w_child_helper>")
endif()
