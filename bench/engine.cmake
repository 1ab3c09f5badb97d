# Engine benchmarks: each prints its figures and never fails.
add_executable(bench_frame_pacing ${CMAKE_CURRENT_LIST_DIR}/frame_pacing.cpp)
target_link_libraries(bench_frame_pacing PRIVATE engine)

# bench_draw: textured quads per millisecond through a camera, on the headless software renderer.
add_executable(bench_draw ${CMAKE_CURRENT_LIST_DIR}/draw_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/headless_main.cpp)
target_link_libraries(bench_draw PRIVATE engine benchmark::benchmark)

# bench_frame_scaling: the frame scaled into a window on the CPU, the engine's way beside SDL's.
add_executable(bench_frame_scaling ${CMAKE_CURRENT_LIST_DIR}/frame_scaling.cpp)
target_link_libraries(bench_frame_scaling PRIVATE engine_internals benchmark::benchmark)
