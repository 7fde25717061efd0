# The window as a person sees it: sizes, text that stays in its box, the
# selection in every theme. On a private Xvfb on Linux, on the display layer
# under Wine.
mk_add_gtest(app_window_look_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_look_test.cpp
  LIBS app_testkit)
