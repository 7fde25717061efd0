# voltrace.exe itself under Wine: options, screenshot, log, the live window, its icon.
# The scripts run on the Linux side of the cross build, each in a Wine session
# of its own (a private Xvfb and a copy of the prepared prefix), and reach that
# session's X server with xdotool and ImageMagick.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  add_executable(win_program_window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp
                 ${PROJECT_SOURCE_DIR}/app/layout.cpp)
  add_executable(win_program_fake_smi ${CMAKE_CURRENT_LIST_DIR}/fake_nvidia_smi.cpp)
  target_link_libraries(win_program_window_probe PRIVATE mk_warnings)
  target_include_directories(win_program_window_probe PRIVATE ${PROJECT_SOURCE_DIR})  # title and layout
  target_link_libraries(win_program_fake_smi PRIVATE mk_warnings)

  # A script in groups (functions vt_group_<name>, lib.sh) has one entry per
  # group, win_program_<topic>.<group>, so that its groups run side by side.
  foreach(topic cli screenshot live sources icon gpus vendors metrics)
    set(script ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.sh)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    file(STRINGS ${script} groups REGEX "^vt_group_[a-z0-9_]+\\(\\) {$")
    list(TRANSFORM groups REPLACE "^vt_group_([a-z0-9_]+).*" "\\1")
    if(NOT groups)
      set(groups whole)  # a script without groups: one entry, run whole
    endif()
    foreach(group IN LISTS groups)
      set(test win_program_${topic}.${group})
      if(group STREQUAL "whole")
        set(test win_program_${topic})
        set(group "")
      endif()
      add_test(NAME ${test}
               COMMAND bash ${script} ${MK_WINE_TEMPLATE}
                       $<TARGET_FILE:voltrace> $<TARGET_FILE:win_program_window_probe>
                       $<TARGET_FILE:win_program_fake_smi> $<TARGET_FILE:nvml_standin> ${group})
      # The longest tests of the tree (4 to 45 s, the rest mostly 2 s): they
      # start first, so that the short ones fill the cores at the end.
      set_tests_properties(${test} PROPERTIES TIMEOUT 180 LABELS win_program COST 10)
    endforeach()
  endforeach()
  # The icon resource, read from the built voltrace.exe through Wine's Z: drive.
  mk_add_gtest(win_program_exe_icon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exe_icon_test.cpp
               LIBS voltrace_app LABELS win_program)
  target_compile_definitions(win_program_exe_icon_test PRIVATE MK_VOLTRACE_EXE="Z:$<TARGET_FILE:voltrace>")
  add_dependencies(win_program_exe_icon_test voltrace)
endif()
