# Cards drawn into a pixmap: on Linux against a private Xvfb, on Windows
# against the in-process display layer (under Wine).
if(WIN32)
  mk_add_gtest(draw_pixmap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_pixmap_test.cpp
    LIBS mosskit_draw mk_testsupport LABELS draw)
else()
  mk_add_gtest(draw_pixmap_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_pixmap_test.cpp
    LIBS mosskit_draw mk_testsupport LABELS draw xvfb)
endif()
