if(WIN32)
  mk_add_gtest(x11w_fonts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp LIBS x11_win32 LABELS x11_win32)
else()
  # The X text functions' preloaded font, against a private Xvfb.
  mk_add_gtest(mkx_fonts_posix_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_posix_test.cpp LIBS mk_testsupport
               LABELS xvfb)
endif()
