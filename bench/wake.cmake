# What a wake-up costs in CPU on this machine (Linux: eventfd and affinity).
if(NOT WIN32)
  add_executable(wake_cost_bench ${CMAKE_CURRENT_LIST_DIR}/wake_cost_bench.cpp)
  target_link_libraries(wake_cost_bench PRIVATE Threads::Threads mk_warnings)
endif()
