# bench_mapcheck: the map checker's time on maps of 10^4 to 10^6 distinct images, beside the reader alone.
if(TARGET pipwick-mapcheck)
  add_executable(bench_mapcheck ${CMAKE_CURRENT_LIST_DIR}/mapcheck_images.cpp)
  target_link_libraries(bench_mapcheck PRIVATE tiled)
  add_dependencies(bench_mapcheck pipwick-mapcheck)
  target_compile_definitions(bench_mapcheck PRIVATE PIPWICK_MAPCHECK="$<TARGET_FILE:pipwick-mapcheck>")
endif()

# bench_picture_verdicts: what a picture costs the game's loader and the checker, small and huge, in each format.
if(TARGET pipwick-mapcheck)
  add_executable(bench_picture_verdicts ${CMAKE_CURRENT_LIST_DIR}/picture_verdicts.cpp)
  target_link_libraries(bench_picture_verdicts PRIVATE engine PkgConfig::ZLIB)
  target_include_directories(bench_picture_verdicts PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(bench_picture_verdicts pipwick-mapcheck)
  target_compile_definitions(bench_picture_verdicts PRIVATE PIPWICK_MAPCHECK="$<TARGET_FILE:pipwick-mapcheck>")
endif()
