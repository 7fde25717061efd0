# Cards, surfaces and styles against a private Xvfb (24- and 16-bit). Linux only.
if(NOT WIN32)
  mk_add_gtest(draw_display_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/card_display_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/surfaces_display_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/styles_display_test.cpp
    LIBS mosskit_draw mk_testsupport
    LABELS draw xvfb)
  # The font and colour caches must be in use for the style tests.
  set_tests_properties(draw_display_test PROPERTIES
    ENVIRONMENT_MODIFICATION "MOSSKIT_NO_CACHE=unset:;MOSSKIT_ROUNDED=unset:")
endif()
