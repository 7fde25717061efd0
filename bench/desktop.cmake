# Whole-program benchmarks (Linux, root for the private /sys/class): voltrace
# binaries side by side with conky, xload and xosview, or with each other,
# each on a private Xvfb.
if(NOT WIN32 AND TARGET mk_testsupport)
  add_library(desktop_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/desktop_run.cpp)
  target_link_libraries(desktop_bench_support PUBLIC mk_testsupport)
  target_compile_definitions(desktop_bench_support PRIVATE VOLTRACE_BIN="$<TARGET_FILE:voltrace>")
  add_dependencies(desktop_bench_support voltrace)
  foreach(bench reading_cost_bench first_frame_bench gpu_tick_bench app_idle_bench)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE desktop_bench_support ${CMAKE_DL_LIBS})
  endforeach()
  target_compile_definitions(app_idle_bench PRIVATE NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
  add_dependencies(app_idle_bench nvml_standin)
endif()
