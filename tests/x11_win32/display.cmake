if(WIN32)
  mk_add_gtest(x11w_display_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_test.cpp LIBS x11_win32 LABELS x11_win32)
  # Atoms are numbered per process, so they get an executable of their own.
  mk_add_gtest(x11w_atoms_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/atoms_test.cpp LIBS x11_win32 LABELS x11_win32)
endif()
