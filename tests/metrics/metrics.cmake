# The metrics endpoint: exposition and request reading (pure), the server
# over real sockets with hostile clients, and Prometheus' own tools.
mk_add_gtest(metrics_exposition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exposition_test.cpp ${CMAKE_CURRENT_LIST_DIR}/request_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/exposition_check.cpp
  LIBS voltrace_metrics
  LABELS metrics)

mk_add_gtest(metrics_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_test.cpp ${CMAKE_CURRENT_LIST_DIR}/exposition_check.cpp
  LIBS mk_tcp_client
  TIMEOUT 180
  LABELS metrics)

if(NOT WIN32)
  mk_add_gtest(metrics_promtool_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/promtool_test.cpp ${CMAKE_CURRENT_LIST_DIR}/promtool.cpp
    LIBS voltrace_metrics
    LABELS metrics)
endif()

# The app's side: the options and the sampler's status as the endpoint serves it.
mk_add_gtest(metrics_feed_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feed_test.cpp
  LIBS voltrace_app
  LABELS metrics)

# The real program, headless and with a window (Linux): two GPUs from the
# stand-in NVML library, scraped, attacked, and scraped by a real Prometheus.
if(NOT WIN32 AND TARGET voltrace)
  foreach(topic headless prometheus)
    set(test metrics_${topic}_test)
    mk_add_gtest(${test}
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/voltrace_run.cpp
              ${CMAKE_CURRENT_LIST_DIR}/exposition_check.cpp ${CMAKE_CURRENT_LIST_DIR}/promtool.cpp
              ${CMAKE_CURRENT_LIST_DIR}/prometheus_server.cpp
      LIBS mk_tcp_client mk_testsupport
      TIMEOUT 180
      SPLIT CASES
      LABELS metrics)
    target_compile_definitions(${test} PRIVATE VOLTRACE_BIN="$<TARGET_FILE:voltrace>"
                               NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
    add_dependencies(${test} voltrace nvml_standin)
  endforeach()
endif()
