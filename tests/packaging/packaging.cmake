# The packages made from the install rules. Linux: the Debian package against
# a plain `cmake --install`, installed with dpkg --root, checked by lintian,
# with its desktop entry and manual page. Windows: the zip, run under Wine.
# A missing tool skips its test with the reason printed (status 77).
set(mk_package_dir ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME package_build
         COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${mk_package_dir})
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP packages TIMEOUT 300 LABELS packaging)
if(WIN32)
  add_test(NAME package_zip_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_test.sh ${MK_WINE_TEMPLATE}
                   ${mk_package_dir}/voltrace-${PROJECT_VERSION}-win64.zip ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_zip_test PROPERTIES FIXTURES_REQUIRED packages)
  set(mk_package_tests package_zip_test)
else()
  add_test(NAME package_deb_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${CMAKE_BINARY_DIR}
                   ${mk_package_dir}/voltrace_${PROJECT_VERSION}_amd64.deb ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME package_docs_test
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/docs_test.sh $<TARGET_FILE:voltrace> ${PROJECT_SOURCE_DIR})
  set_tests_properties(package_deb_test PROPERTIES FIXTURES_REQUIRED packages)
  set(mk_package_tests package_deb_test package_docs_test)
endif()
set_tests_properties(${mk_package_tests} PROPERTIES TIMEOUT 300 LABELS packaging SKIP_RETURN_CODE 77)
