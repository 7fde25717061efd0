# Window capture on each platform's own display (Xvfb on Linux, the display
# layer under Wine on Windows).
mk_add_gtest(mk_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cpp
  LIBS mosskit_runtime mk_testsupport
  LABELS runtime)
