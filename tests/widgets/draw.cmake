# Widget drawing read back pixel by pixel from windows on a private Xvfb.
if(NOT WIN32)
  mk_add_gtest(mk_widgets_draw_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widget_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/label_draw_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/list_draw_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/graph_draw_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/graph_update_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/label_update_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/button_draw_test.cpp
    LIBS mosskit_widgets mk_testsupport
    LABELS widgets xvfb)
endif()
