# Frames of the application's window as the event loop draws them, on a
# private Xvfb on Linux and on the display layer under Wine.
if(WIN32)
  set(mk_batched_frames_libs voltrace_app)
else()
  set(mk_batched_frames_libs voltrace_app mk_testsupport)
endif()
mk_add_gtest(app_batched_frames_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/batched_frames_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/app_window.cpp
  LIBS ${mk_batched_frames_libs})
