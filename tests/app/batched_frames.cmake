# Frames of the application's window as the event loop draws them, on a
# private Xvfb on Linux and on the display layer under Wine.
mk_add_gtest(app_batched_frames_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/batched_frames_test.cpp
  LIBS app_testkit)
