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

# Sampling with one GPU, and with every GPU at once.
set(kit app_testkit)
if(WIN32)
  set(kit app_testkit_smi)  # with the fake nvidia-smi.exe
endif()
foreach(topic sampling gpus)
  set(test app_${topic}_test)
  mk_add_gtest(${test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp
    LIBS ${kit})
  target_compile_definitions(${test} PRIVATE NVML_STANDIN_LIB="$<TARGET_FILE:nvml_standin>")
  add_dependencies(${test} nvml_standin)
endforeach()
