# voltrace.exe's icon resource, drawn by the host icon writer (icon_tool.cmake).
enable_language(RC)
set(vt_icon ${CMAKE_CURRENT_BINARY_DIR}/voltrace.ico)
add_custom_command(OUTPUT ${vt_icon} COMMAND ${vt_icon_tool} ${vt_icon}
  DEPENDS ${vt_icon_tool} COMMENT "Drawing voltrace.ico" VERBATIM)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc "1 ICON \"${vt_icon}\"\n")
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc PROPERTIES OBJECT_DEPENDS ${vt_icon})
target_sources(voltrace PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc)
