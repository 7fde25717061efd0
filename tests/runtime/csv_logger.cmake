# The CSV logger and the parent-directory rule (pure file work; every platform).
mk_add_gtest(mk_csv_logger_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_logger_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)
# The platform file operations (inheritance, lock, replace) and racing loggers.
mk_add_gtest(mk_os_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/os_files_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)
