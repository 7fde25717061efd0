if(WIN32)
  mk_add_gtest(x11w_icons_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/icons_test.cpp LIBS x11_win32 LABELS x11_win32)
endif()
