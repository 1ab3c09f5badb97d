# bench_level_frame: a frame of the level against a frame of the main menu, CPU per frame, headless.
add_executable(bench_level_frame ${CMAKE_CURRENT_LIST_DIR}/level_frame.cpp)
target_link_libraries(bench_level_frame PRIVATE scenes engine_inspection)
