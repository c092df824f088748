# Benchmarks: one executable per bench/*_bench.cpp. Built with the tests, run by hand.
find_package(benchmark REQUIRED)
file(GLOB KEYFOLD_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/*_bench.cpp")
foreach(src ${KEYFOLD_BENCH_SOURCES})
  get_filename_component(stem "${src}" NAME_WE)
  add_executable(keyfold_${stem} "${src}")
  target_link_libraries(keyfold_${stem} PRIVATE keyfold_core benchmark::benchmark_main)
endforeach()
