# bench_draw: textured quads per millisecond through a camera, on the headless software renderer.
add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/draw_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/headless_main.cpp)
target_link_libraries(bench_draw PRIVATE engine benchmark::benchmark)
