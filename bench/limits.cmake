# Limits on hostile and huge input: the model check on long lines and many layers, and how soon a
# stop ends a run.
if(VELTRIN_BENCH AND TARGET benchmark::benchmark AND TARGET VeltrinEngine)
  add_executable(bench_limits ${CMAKE_CURRENT_LIST_DIR}/bench_limits.cpp)
  target_link_libraries(bench_limits PRIVATE VeltrinEngine benchmark::benchmark Threads::Threads)
endif()
