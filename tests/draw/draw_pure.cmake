# Drawing helpers that need no display: card images, radii, hit tests,
# caption fitting and style resolution. Built for Linux and Windows.
mk_add_gtest(draw_pure_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/card_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surface_geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fit_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/style_resolve_test.cpp
  LIBS mosskit_draw
  LABELS draw)
