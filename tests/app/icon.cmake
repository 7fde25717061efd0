# The installed SVG icon and the raster art of the window icon, side by side:
# rsvg-convert draws the SVG, libpng reads it back. Linux only.
if(NOT WIN32)
  find_package(PNG)
  find_program(MK_RSVG_CONVERT rsvg-convert)
  if(PNG_FOUND)
    mk_add_gtest(app_icon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_test.cpp LIBS app_testkit PNG::PNG LABELS packaging)
    target_compile_definitions(app_icon_test PRIVATE
      MK_ICON_SVG="${PROJECT_SOURCE_DIR}/data/voltrace.svg"
      MK_RSVG_CONVERT="$<$<BOOL:${MK_RSVG_CONVERT}>:${MK_RSVG_CONVERT}>")
  endif()
endif()
