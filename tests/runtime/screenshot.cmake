# Window capture on each platform's own display (Xvfb on Linux, the display
# layer under Wine on Windows).
if(WIN32)
  set(mk_screenshot_test_libs mosskit)
else()
  set(mk_screenshot_test_libs mosskit mk_testsupport)
endif()
mk_add_gtest(mk_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cpp ${CMAKE_CURRENT_LIST_DIR}/png_read.cpp
  LIBS ${mk_screenshot_test_libs}
  LABELS runtime)
