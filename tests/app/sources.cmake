# The power sources below sampling: printable names, a multi-tile card's
# devices, nvidia-smi's process group.
mk_add_gtest(app_sources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
mk_use_standins(app_sources_test)
if(WIN32)
  target_compile_definitions(app_sources_test PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
  add_dependencies(app_sources_test win_program_fake_smi)
endif()
