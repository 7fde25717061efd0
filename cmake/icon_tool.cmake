# The icon writer, a small program built for the build machine from the same
# art as the window icon (app/icon_art.cpp), and the window icon's data that
# it draws at build time (a source of voltrace_app). In a cross build the
# build machine's own compiler makes it.
if(CMAKE_CROSSCOMPILING)
  find_program(MK_HOST_CXX NAMES c++ g++ REQUIRED)
else()
  set(MK_HOST_CXX ${CMAKE_CXX_COMPILER})
endif()
set(vt_icon_tool ${CMAKE_BINARY_DIR}/app/write_icon)
set(vt_icon_sources ${PROJECT_SOURCE_DIR}/app/icon_art.cpp ${PROJECT_SOURCE_DIR}/app/tools/write_icon.cpp)
add_custom_command(OUTPUT ${vt_icon_tool}
  COMMAND ${MK_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR} ${vt_icon_sources} -o ${vt_icon_tool}
  DEPENDS ${vt_icon_sources} ${PROJECT_SOURCE_DIR}/app/icon_art.hpp
  COMMENT "Building the host icon writer" VERBATIM)
set(vt_window_icon ${CMAKE_BINARY_DIR}/app/window_icon.cpp)
add_custom_command(OUTPUT ${vt_window_icon} COMMAND ${vt_icon_tool} --source ${vt_window_icon}
  DEPENDS ${vt_icon_tool} COMMENT "Drawing the window icon" VERBATIM)
