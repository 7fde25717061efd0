# The application's window on a private Xvfb: set-up, and frames with the
# exposure rule. Linux only.
if(NOT WIN32)
  foreach(topic window frame gpus_draw)
    mk_add_gtest(app_${topic}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
              ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp
      LIBS voltrace_app mk_testsupport)
  endforeach()
endif()
