# The service thread's log values, read from fixture copies of the sysfs trees.
mk_add_gtest(mk_log_values_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_values_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)

# The service thread's timetable of rows and the screenshot, stepped by hand.
mk_add_gtest(mk_service_schedule_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_schedule_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)

# Signals, the shutdown row and start-up failures inside one process.
mk_add_gtest(mk_service_thread_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_thread_test.cpp
  LIBS mosskit_runtime
  LABELS runtime)

# End to end on a private Xvfb: the real program, and a tiny program of our
# own whose window stays black.
if(NOT WIN32 AND TARGET voltrace)
  # The program under test, run and watched: shared by the three below.
  add_library(mk_service_run STATIC ${CMAKE_CURRENT_LIST_DIR}/service_run.cpp)
  target_link_libraries(mk_service_run PUBLIC mosskit_runtime mk_testsupport GTest::gtest mk_warnings)
  target_compile_definitions(mk_service_run PRIVATE MK_VOLTRACE_BIN="$<TARGET_FILE:voltrace>")
  add_dependencies(mk_service_run voltrace)
  mk_gtest_pch(mk_service_run)
  add_executable(mk_black_window ${CMAKE_CURRENT_LIST_DIR}/black_window.cpp)
  target_link_libraries(mk_black_window PRIVATE mosskit_runtime)
  mk_add_gtest(mk_service_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_e2e_test.cpp
    LIBS mk_service_run
    TIMEOUT 120
    SPLIT CASES
    LABELS runtime)
  target_compile_definitions(mk_service_e2e_test PRIVATE
    MK_VOLTRACE_BIN="$<TARGET_FILE:voltrace>" MK_BLACK_WINDOW_BIN="$<TARGET_FILE:mk_black_window>")
  add_dependencies(mk_service_e2e_test voltrace mk_black_window)

  # Faults and hostile input: a full disk (a tiny tmpfs in a private mount
  # namespace), special files, racing instances, descriptors seen by a child
  # (a fake nvidia-smi that lists its own), SIGHUP and a closed stdout.
  add_executable(mk_fd_lister ${CMAKE_CURRENT_LIST_DIR}/fd_lister.cpp)
  mk_add_gtest(mk_service_faults_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_faults_test.cpp
    LIBS mk_service_run
    TIMEOUT 180
    SPLIT CASES
    LABELS runtime)
  target_compile_definitions(mk_service_faults_test PRIVATE
    MK_VOLTRACE_BIN="$<TARGET_FILE:voltrace>" MK_FD_LISTER_BIN="$<TARGET_FILE:mk_fd_lister>")
  add_dependencies(mk_service_faults_test voltrace mk_fd_lister)

  # The screenshot on 8- to 30-bit screens and of windows larger than
  # the screen, each on a private Xvfb of its own.
  mk_add_gtest(mk_screenshot_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_e2e_test.cpp
    LIBS mk_service_run
    TIMEOUT 180
    SPLIT CASES
    COST 12
    LABELS runtime)
  target_compile_definitions(mk_screenshot_e2e_test PRIVATE MK_VOLTRACE_BIN="$<TARGET_FILE:voltrace>")
  add_dependencies(mk_screenshot_e2e_test voltrace)
endif()
