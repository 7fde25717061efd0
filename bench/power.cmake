# The cost of one power reading per source (Linux; it needs the tests'
# stand-in NVML library).
if(NOT WIN32 AND TARGET nvml_standin)
  add_executable(bench_fake_smi ${CMAKE_CURRENT_LIST_DIR}/fake_smi.c)
  target_link_libraries(bench_fake_smi PRIVATE mk_warnings)
  add_executable(power_read_bench ${CMAKE_CURRENT_LIST_DIR}/power_read_bench.cpp)
  target_link_libraries(power_read_bench PRIVATE voltrace_app)
  target_compile_definitions(power_read_bench PRIVATE BENCH_FAKE_SMI="$<TARGET_FILE:bench_fake_smi>"
                             BENCH_NVML_STANDIN="$<TARGET_FILE:nvml_standin>")
  add_dependencies(power_read_bench bench_fake_smi nvml_standin)
endif()
