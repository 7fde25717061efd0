# Stand-ins for the vendors' libraries, built by the tests: NVML
# (libnvidia-ml.so.1, nvml.dll), AMD's ADL (atiadlxx) and Intel's IGCL
# (ControlLib). Each answers from environment variables and logs its calls.
function(mk_add_standin target windows_name posix_name posix_suffix)
  add_library(${target} SHARED ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/support/${target}.c)
  target_link_libraries(${target} PRIVATE mk_warnings)
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden PREFIX "")
  if(WIN32)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${windows_name})
    target_link_options(${target} PRIVATE -static-libgcc)
  else()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${posix_name} SUFFIX ${posix_suffix})
  endif()
endfunction()
mk_add_standin(nvml_standin nvml libnvidia-ml .so.1)
mk_add_standin(adl_standin atiadlxx atiadlxx .so)
mk_add_standin(igcl_standin ControlLib ControlLib .so)

# NVML_STANDIN_LIB, ADL_STANDIN_LIB and IGCL_STANDIN_LIB in a test: the
# stand-ins' full paths, as the platform it runs on writes them; on Windows
# also FAKE_SMI_EXE, the stand-in nvidia-smi.exe (tests/win_program).
function(mk_use_standins test)
  set(drive "")
  if(WIN32)
    set(drive "Z:")  # Wine's drive for the Linux file system
    target_compile_definitions(${test} PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
    add_dependencies(${test} win_program_fake_smi)
  endif()
  target_compile_definitions(${test} PRIVATE NVML_STANDIN_LIB="${drive}$<TARGET_FILE:nvml_standin>"
                             ADL_STANDIN_LIB="${drive}$<TARGET_FILE:adl_standin>"
                             IGCL_STANDIN_LIB="${drive}$<TARGET_FILE:igcl_standin>")
  add_dependencies(${test} nvml_standin adl_standin igcl_standin)
endfunction()
