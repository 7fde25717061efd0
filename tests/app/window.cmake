# The application's window on a private Xvfb: set-up, and frames with the
# exposure rule. Linux only.
if(NOT WIN32)
  foreach(topic window frame gpus_draw)
    mk_add_gtest(app_${topic}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp
      LIBS app_testkit)
  endforeach()
endif()
