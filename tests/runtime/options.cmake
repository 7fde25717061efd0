# Options, usage, themes and design (pure; on every platform). The render
# mode's environment rule needs a fresh process per case, hence its own
# executable built on death tests.
mk_add_gtest(mk_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  LIBS mosskit_runtime mk_testsupport
  LABELS runtime)
mk_add_gtest(mk_themes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/themes_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)
mk_add_gtest(mk_render_mode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_mode_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)
