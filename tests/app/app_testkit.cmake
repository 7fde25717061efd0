# What the app tests share, compiled once for all of them: the fixture (the
# app's state, scratch folders, the fake nvidia-smi) and the real main window.
add_library(app_testkit STATIC ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp)
target_link_libraries(app_testkit PUBLIC voltrace_app mk_testsupport GTest::gtest mk_warnings)
mk_gtest_pch(app_testkit)
if(WIN32)
  # The sampling tests' fake nvidia-smi is a Windows program of its own,
  # copied in by the fixture; the other tests have no nvidia-smi at all.
  add_library(app_testkit_smi STATIC ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp)
  target_link_libraries(app_testkit_smi PUBLIC voltrace_app mk_testsupport GTest::gtest mk_warnings)
  target_compile_definitions(app_testkit_smi PRIVATE FAKE_SMI_EXE="$<TARGET_FILE:win_program_fake_smi>")
  add_dependencies(app_testkit_smi win_program_fake_smi)
  mk_gtest_pch(app_testkit_smi)
endif()
