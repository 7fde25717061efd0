# The PNG writer: framing, checksums and pixels, read back by the kit's strict
# reader on every platform and by libpng on Linux.
mk_add_gtest(mk_png_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_test.cpp
  LIBS mosskit_runtime mk_testsupport
  LABELS runtime)
