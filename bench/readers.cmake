# The readers of outside input: project file, model payload, result-drawing payload, settings store.
if(VELTRIN_BENCH AND TARGET benchmark::benchmark AND TARGET VeltrinEngine AND TARGET QuilletCore)
  add_executable(bench_readers ${CMAKE_CURRENT_LIST_DIR}/bench_readers.cpp)
  target_link_libraries(bench_readers PRIVATE VeltrinEngine QuilletCore benchmark::benchmark
    Threads::Threads)
endif()
