# Capture benchmarks: each prints its figures and never fails.
add_executable(bench_gif_encoder ${CMAKE_CURRENT_LIST_DIR}/gif_encoder.cpp)
target_link_libraries(bench_gif_encoder PRIVATE capture_internals)
