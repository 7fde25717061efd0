# What `cmake --install` puts in place. On Linux: the program, its desktop
# entry, icon and manual page, and the README beside the copyright and
# changelog; on Windows: voltrace.exe and the README as Windows text.
include(GNUInstallDirs)
set(vt_data ${PROJECT_SOURCE_DIR}/data)

if(WIN32)
  install(TARGETS voltrace RUNTIME DESTINATION .)
  # Notepad and friends want CRLF line ends; the README is read again when it changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  file(READ ${PROJECT_SOURCE_DIR}/README.md vt_readme)
  string(REPLACE "\r\n" "\n" vt_readme "${vt_readme}")
  string(REPLACE "\n" "\r\n" vt_readme "${vt_readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${vt_readme}")
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS voltrace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${vt_data}/voltrace.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${vt_data}/voltrace.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  install(FILES ${vt_data}/voltrace.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${vt_data}/copyright ${vt_data}/changelog
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
