# The stand-in NVML library beside the tests: libnvidia-ml.so.1, or nvml.dll.
add_library(nvml_standin SHARED ${PROJECT_SOURCE_DIR}/tests/support/nvml_standin.c)
target_link_libraries(nvml_standin PRIVATE mk_warnings)
set_target_properties(nvml_standin PROPERTIES C_VISIBILITY_PRESET hidden PREFIX "")
if(WIN32)
  set_target_properties(nvml_standin PROPERTIES OUTPUT_NAME nvml)
  target_link_options(nvml_standin PRIVATE -static-libgcc)
else()
  set_target_properties(nvml_standin PROPERTIES OUTPUT_NAME libnvidia-ml SUFFIX ".so.1")
endif()

mk_add_gtest(app_sampling_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
target_compile_definitions(app_sampling_test PRIVATE NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
add_dependencies(app_sampling_test nvml_standin)
if(WIN32)
  target_compile_definitions(app_sampling_test PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
  add_dependencies(app_sampling_test win_program_fake_smi)
endif()

mk_add_gtest(app_gpus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
target_compile_definitions(app_gpus_test PRIVATE NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
add_dependencies(app_gpus_test nvml_standin)
if(WIN32)
  target_compile_definitions(app_gpus_test PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
  add_dependencies(app_gpus_test win_program_fake_smi)
endif()
