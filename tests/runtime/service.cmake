# The service thread's log values, read from fixture copies of the sysfs trees.
mk_add_gtest(mk_log_values_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_values_test.cpp
  LIBS mosskit
  LABELS runtime)
