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
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/promtool_test.cpp
    LIBS voltrace_metrics
    LABELS metrics)
endif()

if(NOT WIN32)
  mk_add_gtest(metrics_prometheus_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/prometheus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prometheus_server.cpp
    LIBS mk_tcp_client mk_testsupport
    TIMEOUT 120
    LABELS metrics)
endif()
