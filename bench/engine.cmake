# Engine benchmarks: circles against a reference kernel and the Bishop call alone, and the searches.
if(VELTRIN_BENCH AND TARGET benchmark::benchmark AND TARGET VeltrinEngine)
  add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/bench_engine.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
  target_link_libraries(bench_engine PRIVATE VeltrinEngine VeltrinExamples benchmark::benchmark Threads::Threads)
endif()
