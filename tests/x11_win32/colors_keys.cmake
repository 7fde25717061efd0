if(WIN32)
  mk_add_gtest(x11w_colors_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/colors_keys_test.cpp LIBS x11_win32 LABELS x11_win32)
endif()
