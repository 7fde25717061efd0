# Frames of what changed against whole frames, and their plan, on a private
# Xvfb on Linux and on the display layer under Wine.
mk_add_gtest(app_partial_frames_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/partial_frames_test.cpp
  LIBS app_testkit
  COST 20)
