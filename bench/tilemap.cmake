# Tile-map benchmarks: each prints its figures and never fails.
add_executable(bench_tilemap_draw
  ${CMAKE_CURRENT_LIST_DIR}/tilemap_draw.cpp ${CMAKE_CURRENT_LIST_DIR}/headless_main.cpp)
target_link_libraries(bench_tilemap_draw PRIVATE tilemap benchmark::benchmark)
