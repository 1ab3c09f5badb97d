# Hot reload's costs: reading the level again against loading it the first time, and one poll.
add_executable(bench_level_reload
  ${CMAKE_CURRENT_LIST_DIR}/level_reload.cpp ${CMAKE_CURRENT_LIST_DIR}/headless_main.cpp)
target_link_libraries(bench_level_reload PRIVATE app_internals benchmark::benchmark)
target_compile_definitions(bench_level_reload PRIVATE PIPWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# A frame of the error screen: a message of one line beside one of 10 MB.
add_executable(bench_error_screen
  ${CMAKE_CURRENT_LIST_DIR}/error_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/headless_main.cpp)
target_link_libraries(bench_error_screen PRIVATE app benchmark::benchmark)
