# Sampling with one GPU, and with every GPU at once.
foreach(topic sampling gpus)
  set(test app_${topic}_test)
  mk_add_gtest(${test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
    LIBS voltrace_app)
  mk_use_standins(${test})
  if(WIN32)
    target_compile_definitions(${test} PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
    add_dependencies(${test} win_program_fake_smi)
  endif()
endforeach()
