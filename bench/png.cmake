# PNG writer throughput, and the wall time of a screenshot run of the program.
add_executable(png_bench ${CMAKE_CURRENT_LIST_DIR}/png_bench.cpp)
target_link_libraries(png_bench PRIVATE mosskit_runtime)
if(NOT WIN32 AND TARGET voltrace)
  add_custom_target(bench_screenshot
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshot_run.sh $<TARGET_FILE:voltrace> 5
    DEPENDS voltrace
    USES_TERMINAL)
endif()
