# voltrace benchmarks. On Linux they need the private Xvfb helper of the test
# support; on Windows the frame and motion benchmarks draw on the display
# layer itself (run them under Wine through the wine session, like the tests).
if(WIN32)
  add_library(app_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/app_bench_window.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/round_trips.cpp)
  target_link_libraries(app_bench_support PUBLIC voltrace_app)
  foreach(bench app_frame_bench app_motion_bench app_gpus_bench)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE app_bench_support)
  endforeach()
elseif(TARGET mk_testsupport)
  add_library(app_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/app_bench_window.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/round_trips.cpp)
  target_link_libraries(app_bench_support PUBLIC voltrace_app mk_testsupport ${CMAKE_DL_LIBS})

  foreach(bench app_frame_bench app_motion_bench app_memory_bench app_gpus_bench)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE app_bench_support)
  endforeach()
endif()
