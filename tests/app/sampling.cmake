mk_add_gtest(app_sampling_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
