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
  # A fontconfig without fonts, for the style whose every font fails.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/no-fonts.conf
       "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>${CMAKE_CURRENT_BINARY_DIR}/no-fonts-cache</cachedir></fontconfig>\n")
  add_test(NAME draw_display_test_no_fonts
           COMMAND draw_display_test --gtest_filter=StylesTest.NoLoadableFontLeavesTheStyleOut)
  set_tests_properties(draw_display_test_no_fonts PROPERTIES TIMEOUT 300 LABELS "draw;xvfb"
    ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/no-fonts.conf;MK_TEST_NO_FONTCONFIG_FONTS=1"
    ENVIRONMENT_MODIFICATION "MOSSKIT_NO_CACHE=unset:;MOSSKIT_ROUNDED=unset:")
endif()
