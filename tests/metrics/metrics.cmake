# The metrics endpoint: exposition and request reading (pure), the server
# over real sockets with hostile clients, and Prometheus' own tools.

# The checker of an exposition's text, compiled once for every test that reads one.
add_library(metrics_exposition_check STATIC ${CMAKE_CURRENT_LIST_DIR}/exposition_check.cpp)
target_include_directories(metrics_exposition_check PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(metrics_exposition_check PRIVATE mk_warnings)

mk_add_gtest(metrics_exposition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exposition_test.cpp ${CMAKE_CURRENT_LIST_DIR}/request_test.cpp
  LIBS voltrace_metrics metrics_exposition_check
  LABELS metrics)

mk_add_gtest(metrics_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_test.cpp
  LIBS mk_tcp_client metrics_exposition_check
  TIMEOUT 180
  COST 12
  LABELS metrics)

if(NOT WIN32)
  # promtool run on a text, compiled once for its own test and the real program's.
  add_library(metrics_promtool STATIC ${CMAKE_CURRENT_LIST_DIR}/promtool.cpp)
  target_include_directories(metrics_promtool PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(metrics_promtool PRIVATE mk_warnings)
  mk_add_gtest(metrics_promtool_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/promtool_test.cpp
    LIBS voltrace_metrics metrics_promtool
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
  # The program run and a real Prometheus started, compiled once for both.
  add_library(metrics_run STATIC ${CMAKE_CURRENT_LIST_DIR}/voltrace_run.cpp
              ${CMAKE_CURRENT_LIST_DIR}/prometheus_server.cpp)
  target_link_libraries(metrics_run PUBLIC mk_tcp_client mk_testsupport metrics_exposition_check
                        metrics_promtool PRIVATE mk_warnings)
  target_compile_definitions(metrics_run PRIVATE VOLTRACE_BIN="$<TARGET_FILE:voltrace>"
                             NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
  add_dependencies(metrics_run voltrace nvml_standin)
  foreach(topic headless prometheus)
    mk_add_gtest(metrics_${topic}_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp
      LIBS metrics_run
      TIMEOUT 180
      SPLIT CASES
      COST 20
      LABELS metrics)
  endforeach()
endif()
