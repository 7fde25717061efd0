if(NOT WIN32)
  mk_add_gtest(app_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp
    LIBS voltrace_app mk_testsupport)
endif()
