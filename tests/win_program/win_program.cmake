# voltrace.exe itself under Wine: options, screenshot, log, the live window, its icon.
# The scripts run on the Linux side of the cross build, each in a Wine session
# of its own (a private Xvfb and a copy of the prepared prefix), and reach that
# session's X server with xdotool and ImageMagick.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  add_executable(win_program_window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
  add_executable(win_program_fake_smi ${CMAKE_CURRENT_LIST_DIR}/fake_nvidia_smi.cpp)
  target_link_libraries(win_program_window_probe PRIVATE mk_warnings)
  target_link_libraries(win_program_fake_smi PRIVATE mk_warnings)

  foreach(topic cli screenshot live sources icon gpus)
    add_test(NAME win_program_${topic}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.sh ${MK_WINE_TEMPLATE}
                     $<TARGET_FILE:voltrace> $<TARGET_FILE:win_program_window_probe>
                     $<TARGET_FILE:win_program_fake_smi> $<TARGET_FILE:nvml_standin>)
    set_tests_properties(win_program_${topic} PROPERTIES TIMEOUT 180 LABELS win_program)
  endforeach()
  # The icon resource, read from the built voltrace.exe through Wine's Z: drive.
  mk_add_gtest(win_program_exe_icon_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/exe_icon_test.cpp
               LIBS voltrace_app LABELS win_program)
  target_compile_definitions(win_program_exe_icon_test PRIVATE MK_VOLTRACE_EXE="Z:$<TARGET_FILE:voltrace>")
  add_dependencies(win_program_exe_icon_test voltrace)
endif()
