# The Windows vendors' sources (ADL, IGCL, the energy meter) against the
# stand-ins, on both platforms, and discovery's order with all of them.
mk_add_gtest(app_vendors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vendors_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
mk_use_standins(app_vendors_test)
if(WIN32)
  target_compile_definitions(app_vendors_test PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
  add_dependencies(app_vendors_test win_program_fake_smi)
endif()
