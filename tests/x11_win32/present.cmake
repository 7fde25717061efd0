if(WIN32)
  mk_add_gtest(x11w_present_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_test.cpp LIBS x11_win32 LABELS x11_win32)
endif()
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The same check from the other side: the X server's copy of the window.
  add_executable(x11w_present_probe ${CMAKE_CURRENT_LIST_DIR}/present_probe.cpp)
  target_link_libraries(x11w_present_probe PRIVATE x11_win32)
  add_test(NAME x11w_present_xcapture
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/xcapture.sh ${PROJECT_SOURCE_DIR}/cmake
                   ${MK_WINE_TEMPLATE} $<TARGET_FILE:x11w_present_probe>)
  set_tests_properties(x11w_present_xcapture PROPERTIES TIMEOUT 60 LABELS x11_win32)
endif()
