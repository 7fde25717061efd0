# scripts/platform_code.sh, the check that shared code asks for the platform
# only in platform files, on copies of app/ and mosskit/ with conditionals
# planted. Linux only (the script is bash over the sources).
if(NOT WIN32)
  add_test(NAME scripts_platform_code_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/platform_code_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(scripts_platform_code_test PROPERTIES TIMEOUT 120 LABELS scripts)
endif()
