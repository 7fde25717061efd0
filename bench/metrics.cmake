# The metrics endpoint beside node_exporter's hwmon collector (Linux, root).
if(NOT WIN32 AND TARGET desktop_bench_support AND TARGET mk_tcp_client)
  add_executable(metrics_bench ${CMAKE_CURRENT_LIST_DIR}/metrics_bench.cpp)
  target_link_libraries(metrics_bench PRIVATE desktop_bench_support mk_tcp_client)
endif()
