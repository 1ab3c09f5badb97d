# Engine benchmarks: each prints its figures and never fails.
add_executable(bench_frame_pacing ${CMAKE_CURRENT_LIST_DIR}/frame_pacing.cpp)
target_link_libraries(bench_frame_pacing PRIVATE engine)
