if(NOT WIN32)
  mk_add_gtest(app_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp
    LIBS voltrace_app mk_testsupport)
endif()
