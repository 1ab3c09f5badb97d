# bench_tiled_reader: time and peak memory to read generated 1000 x 1000 and 2000 x 2000 maps.
add_executable(bench_tiled_reader ${CMAKE_CURRENT_LIST_DIR}/tiled_reader.cpp)
target_link_libraries(bench_tiled_reader PRIVATE tiled benchmark::benchmark PkgConfig::ZLIB PkgConfig::SIMDJSON)
