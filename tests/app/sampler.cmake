# The sampler on its own, stepped with a made-up clock over fake GPUs, and
# the application's options.
mk_add_gtest(app_sampler_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampler_test.cpp ${CMAKE_CURRENT_LIST_DIR}/app_fixture.cpp
  LIBS voltrace_app)
