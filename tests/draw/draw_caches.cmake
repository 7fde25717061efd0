# The caches against a private Xvfb, once per MOSSKIT_NO_CACHE value: the
# switch is decided once per process. Linux only.
if(NOT WIN32)
  mk_add_gtest(draw_caches_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/caches_test.cpp ${CMAKE_CURRENT_LIST_DIR}/x_spy.cpp
    LIBS mosskit_draw mk_testsupport ${CMAKE_DL_LIBS}
    LABELS draw xvfb)
  set_tests_properties(draw_caches_test PROPERTIES
    ENVIRONMENT "MK_TEST_EXPECT_BYPASS=0" ENVIRONMENT_MODIFICATION "MOSSKIT_NO_CACHE=unset:")
  add_test(NAME draw_caches_test_empty COMMAND draw_caches_test)
  set_tests_properties(draw_caches_test_empty PROPERTIES TIMEOUT 300 LABELS "draw;xvfb"
    ENVIRONMENT "MOSSKIT_NO_CACHE=;MK_TEST_EXPECT_BYPASS=0")
  # value of MOSSKIT_NO_CACHE, and whether it bypasses the caches
  foreach(pair "on:1" "1:1" "ON:0" "2:0" "true:0" "0:0")
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 value)
    list(GET pair 1 bypass)
    add_test(NAME draw_caches_test_${value} COMMAND draw_caches_test)
    set_tests_properties(draw_caches_test_${value} PROPERTIES TIMEOUT 300 LABELS "draw;xvfb"
      ENVIRONMENT "MOSSKIT_NO_CACHE=${value};MK_TEST_EXPECT_BYPASS=${bypass}")
  endforeach()
endif()
