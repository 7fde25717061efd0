mk_add_gtest(app_views_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/views_test.cpp
  LIBS app_testkit)
