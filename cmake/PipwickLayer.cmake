# pipwick_layer(<name> SOURCES <.cpp...> HEADERS <public .hpp...> [LAYERS <lower layers...>]
#               [PUBLIC_LIBS <libs...>] [PRIVATE_LIBS <libs...>] [INSPECTION <.hpp...>])
#
# One static library per folder of src/, named after the folder. A user of the layer sees
# "<name>/<header>" for the listed public headers and nothing else; the layer's own sources
# also see its private headers, those in its sub-folders (detail/, or the folders of a layer's
# parts). A layer that is not linked is not on the include path at all, so an include that points
# up the layers (or into another layer's private headers) does not compile.
#
# Both include roots are staged in the build tree as symbolic links back to the sources:
#   layers/public/<name>/<name>/<header>  one link per public header
#   layers/private/<name>/<name>          a link to the whole folder, sub-folders included
# The layer's own tests reach its private headers by linking <name>_internals.
#   layers/inspection/<name>/<name>/...   one link per INSPECTION header (in its inspection/ folder)
# The INSPECTION headers say what tests and benchmarks of the layer and of the layers above it may
# ask of it and the game never does; they link <name>_inspection (tools/check-layers.py keeps the
# layers' own libraries from it).
function(pipwick_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;HEADERS;LAYERS;PUBLIC_LIBS;PRIVATE_LIBS;INSPECTION" ${ARGN})
  set(public_root ${PROJECT_BINARY_DIR}/layers/public/${name})
  set(private_root ${PROJECT_BINARY_DIR}/layers/private/${name})

  # The public root holds links to single files only, so clearing it never reaches the sources:
  # a header dropped from the list disappears from the include path on the next configure.
  file(REMOVE_RECURSE ${public_root})
  file(MAKE_DIRECTORY ${public_root}/${name} ${private_root})
  foreach(header ${LAYER_HEADERS})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_root}/${name}/${header} SYMBOLIC)
  endforeach()
  if(NOT IS_SYMLINK ${private_root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${private_root}/${name} SYMBOLIC)
  endif()

  add_library(${name} STATIC ${LAYER_SOURCES})
  target_include_directories(${name} BEFORE PRIVATE ${private_root})
  target_include_directories(${name} PUBLIC ${public_root})
  target_link_libraries(${name} PUBLIC ${LAYER_LAYERS} ${LAYER_PUBLIC_LIBS} PRIVATE ${LAYER_PRIVATE_LIBS})

  add_library(${name}_internals INTERFACE)
  target_include_directories(${name}_internals INTERFACE ${private_root})
  target_link_libraries(${name}_internals INTERFACE ${name})

  if(LAYER_INSPECTION)
    set(inspection_root ${PROJECT_BINARY_DIR}/layers/inspection/${name})
    file(REMOVE_RECURSE ${inspection_root})
    foreach(header ${LAYER_INSPECTION})
      get_filename_component(folder ${inspection_root}/${name}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${inspection_root}/${name}/${header} SYMBOLIC)
    endforeach()
    add_library(${name}_inspection INTERFACE)
    target_include_directories(${name}_inspection INTERFACE ${inspection_root})
    target_link_libraries(${name}_inspection INTERFACE ${name})
  endif()
endfunction()
