# Geometry kernel: the operations on the search's path.
if(VELTRIN_BENCH AND TARGET benchmark::benchmark)
  add_executable(bench_geometry ${CMAKE_CURRENT_LIST_DIR}/bench_geometry.cpp)
  target_link_libraries(bench_geometry PRIVATE VeltrinGeometry benchmark::benchmark
                        benchmark::benchmark_main)
endif()
