# The packages CPack makes from the install rules: a Debian package on Linux
# (voltrace_<version>_amd64.deb), a zip on Windows (voltrace-<version>-win64.zip).
set(VOLTRACE_MAINTAINER "The voltrace developers <voltrace@example.org>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME voltrace)
set(CPACK_PACKAGE_VENDOR "The voltrace developers")
set(CPACK_PACKAGE_CONTACT "${VOLTRACE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop monitor of the power a GPU draws")
set(CPACK_PACKAGE_DESCRIPTION
    "voltrace reads the power that the graphics processor draws once a second,
from NVIDIA's management library, nvidia-smi or the kernel's hwmon power and
energy files, and shows the last 120 readings as a zoomable graph, a list with
text bars and a summary line. Every reading is also printed on standard
output, and an optional CSV log records temperature and battery charge.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME voltrace-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # cmake/deb_stage.cmake compresses, strips and works out Depends.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_stage.cmake)
  set(CPACK_VT_OBJCOPY ${CMAKE_OBJCOPY})

  # The package that holds the libX11 this build links, at least in the
  # version found now (epoch and upstream version, without the Debian revision).
  get_filename_component(vt_x11_file "${X11_X11_LIB}" REALPATH)
  execute_process(COMMAND dpkg-query -S "${vt_x11_file}" OUTPUT_VARIABLE vt_x11_owner
                  RESULT_VARIABLE vt_status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(vt_status EQUAL 0 AND vt_x11_owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
    set(vt_x11_package ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query -W "-f=\${Version}" "${CMAKE_MATCH_1}${CMAKE_MATCH_2}"
                    OUTPUT_VARIABLE vt_x11_version OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE "-[^-]+$" "" vt_x11_version "${vt_x11_version}")
    set(CPACK_VT_X11_PACKAGE ${vt_x11_package})
    set(CPACK_VT_X11_DEPENDS "${vt_x11_package} (>= ${vt_x11_version})")
  else()
    message(STATUS "no Debian package owns ${vt_x11_file}: the package names no libX11 version")
  endif()
endif()
include(CPack)
