# Widget logic that needs no display: input state machines, the graph's view
# arithmetic and layout numbers, label lines, list selection and the fill of
# a line's columns.
mk_add_gtest(mk_widgets_logic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/button_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/column_fill_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/graph_model_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/label_lines_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/list_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/time_axis_test.cpp
  LIBS mosskit_widgets
  LABELS widgets)
