# Stability methods: time per slice of each method on circles of 10, 50 and 200 slices.
if(VELTRIN_BENCH)
  add_executable(bench_methods ${CMAKE_CURRENT_LIST_DIR}/bench_methods.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/AllocationCounter.cpp)
  target_link_libraries(bench_methods PRIVATE Kesvel benchmark::benchmark)
endif()
