# Run by CPack on the staged files just before it builds the Debian package,
# to make them what Debian asks of a package:
# - manual pages and the changelog gzip-compressed, without a time stamp;
# - the binary without the .comment and .note sections that strip leaves;
# - Depends from dpkg-shlibdeps, with the libX11 package at the version this
#   build found (CPACK_VT_X11_PACKAGE, CPACK_VT_X11_DEPENDS) in place of the
#   unversioned entry dpkg-shlibdeps writes for it.
file(GLOB_RECURSE vt_plain "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1"
                           "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
file(GLOB vt_binaries "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
if(NOT vt_plain OR NOT vt_binaries)
  message(FATAL_ERROR "nothing staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

function(vt_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${vt_shlibdeps_dir})
  if(status)
    message(FATAL_ERROR "${ARGN}: ${status}\n${err}")
  endif()
  set(vt_out "${out}" PARENT_SCOPE)
endfunction()

# dpkg-shlibdeps wants to run beside a debian/control file.
set(vt_shlibdeps_dir ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(WRITE ${vt_shlibdeps_dir}/debian/control "")

foreach(file ${vt_plain})
  vt_run(gzip -9nf ${file})
endforeach()
foreach(binary ${vt_binaries})
  vt_run(${CPACK_VT_OBJCOPY} --remove-section=.comment --remove-section=.note ${binary})
endforeach()

vt_run(dpkg-shlibdeps -O ${vt_binaries})
string(REGEX REPLACE "^shlibs:Depends=" "" vt_found "${vt_out}")
string(STRIP "${vt_found}" vt_found)
string(REPLACE ", " ";" vt_found "${vt_found}")
set(vt_depends)
foreach(dependency ${vt_found})
  if(NOT CPACK_VT_X11_DEPENDS OR NOT dependency MATCHES "^${CPACK_VT_X11_PACKAGE}( |$)")
    list(APPEND vt_depends "${dependency}")
  endif()
endforeach()
if(CPACK_VT_X11_DEPENDS)
  list(APPEND vt_depends "${CPACK_VT_X11_DEPENDS}")
endif()
list(JOIN vt_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
