# The PNG writer: framing, checksums and pixels, read back by a strict reader
# of our own on every platform and by libpng where it exists (Linux).
mk_add_gtest(mk_png_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_test.cpp ${CMAKE_CURRENT_LIST_DIR}/png_read.cpp
  LIBS mosskit
  LABELS runtime)
if(NOT WIN32)
  find_package(PNG)
  if(PNG_FOUND)
    target_link_libraries(mk_png_test PRIVATE PNG::PNG)
    target_compile_definitions(mk_png_test PRIVATE MK_HAVE_LIBPNG)
  endif()
endif()
