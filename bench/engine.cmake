# Engine benchmarks: one circle, the Bishop call alone, and the searches on 1 and on all threads.
if(VELTRIN_BENCH AND TARGET benchmark::benchmark AND TARGET VeltrinEngine)
  add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp)
  target_link_libraries(bench_engine PRIVATE VeltrinEngine benchmark::benchmark Threads::Threads)
endif()
