# Run by CPack on the staged files before it builds the Debian package: Debian
# keeps manual pages and the changelog gzip-compressed, without a timestamp.
file(GLOB_RECURSE vt_plain "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1"
                           "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
if(NOT vt_plain)
  message(FATAL_ERROR "no manual page or changelog staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(file ${vt_plain})
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(status)
    message(FATAL_ERROR "gzip ${file}: ${status}")
  endif()
endforeach()
