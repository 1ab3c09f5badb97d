# bench_mapcheck: the map checker's time on maps of 10^4 to 10^6 distinct images, beside the reader alone.
if(TARGET pipwick-mapcheck)
  add_executable(bench_mapcheck ${CMAKE_CURRENT_LIST_DIR}/mapcheck_images.cpp)
  target_link_libraries(bench_mapcheck PRIVATE tiled)
  add_dependencies(bench_mapcheck pipwick-mapcheck)
  target_compile_definitions(bench_mapcheck PRIVATE PIPWICK_MAPCHECK="$<TARGET_FILE:pipwick-mapcheck>")
endif()
