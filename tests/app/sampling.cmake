# Sampling with one GPU, with every GPU at once, the sources below sampling,
# and the Windows vendors' sources (run on both platforms).
foreach(topic sampling gpus sources vendors)
  set(test app_${topic}_test)
  mk_add_gtest(${test}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${topic}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
    LIBS voltrace_app)
  mk_use_standins(${test})
endforeach()
