# voltrace.exe's icon resource. A small program built for the build machine
# draws the .ico from the same art as the window icon (app/icon_art.cpp).
enable_language(RC)
find_program(MK_HOST_CXX NAMES c++ g++ REQUIRED)
set(vt_icon_tool ${CMAKE_CURRENT_BINARY_DIR}/write_icon)
set(vt_icon ${CMAKE_CURRENT_BINARY_DIR}/voltrace.ico)
set(vt_icon_sources ${PROJECT_SOURCE_DIR}/app/icon_art.cpp ${PROJECT_SOURCE_DIR}/app/tools/write_icon.cpp)
add_custom_command(OUTPUT ${vt_icon_tool}
  COMMAND ${MK_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR} ${vt_icon_sources} -o ${vt_icon_tool}
  DEPENDS ${vt_icon_sources} ${PROJECT_SOURCE_DIR}/app/icon_art.hpp
  COMMENT "Building the host icon writer" VERBATIM)
add_custom_command(OUTPUT ${vt_icon} COMMAND ${vt_icon_tool} ${vt_icon}
  DEPENDS ${vt_icon_tool} COMMENT "Drawing voltrace.ico" VERBATIM)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc "1 ICON \"${vt_icon}\"\n")
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc PROPERTIES OBJECT_DEPENDS ${vt_icon})
target_sources(voltrace PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/voltrace.rc)
