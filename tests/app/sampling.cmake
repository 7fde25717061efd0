# Sampling with one GPU, with every GPU at once, the sources below sampling,
# and the Windows vendors' sources (run on both platforms).
set(kit app_testkit)
if(WIN32)
  set(kit app_testkit_smi)  # the fixture with the fake nvidia-smi.exe
endif()
foreach(topic sampling gpus sources vendors)
  set(test app_${topic}_test)
  mk_add_gtest(${test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp
    LIBS ${kit})
  mk_use_standins(${test})
endforeach()
