# pipwick_web_page(<target>): makes the executable <target> the browser page in the build folder:
# index.js and index.wasm, index.html (tools/web/shell.html with the page's scripts and the
# sizes of the files it loads, once those are built), the game's Data/
# packed into pipwick.data, which pipwick-data.js loads before the game starts, and the
# page's icon.png. The data package is separate from the game's script, so another one can be
# put in its place. Beside each of these files but the icon (a PNG is compressed already) lie
# its brotli (.br) and gzip (.gz) copies, for a server to send to browsers that take them.
include(${CMAKE_CURRENT_LIST_DIR}/PipwickIcons.cmake)

function(pipwick_web_page target)
  set(page_dir ${PROJECT_BINARY_DIR})
  set(page_sources ${PROJECT_SOURCE_DIR}/tools/web)
  # SDL's audio needs these runtime helpers; the file form keeps CMake away from the "$". The
  # file is written only when its text changes: it is a link input, and a new one relinks.
  set(library_funcs ${CMAKE_CURRENT_BINARY_DIR}/library_funcs.json)
  file(CONFIGURE OUTPUT ${library_funcs} CONTENT "[\"$autoResumeAudioContext\", \"$dynCall\"]\n" @ONLY)

  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${page_dir} LINK_DEPENDS ${library_funcs})
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${library_funcs}
    -sDISABLE_EXCEPTION_CATCHING=0
    -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1                     # so that leaving the game reaches the page's onExit
    -sFORCE_FILESYSTEM=1                 # the data package fills the file system from outside
    -sEXPORTED_RUNTIME_METHODS=ccall,FS) # the Level Lab puts a level folder there, and asks the game about it

  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Data/*)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${page_dir}/pipwick.data ${page_dir}/pipwick-data.js
    COMMAND ${Python3_EXECUTABLE} ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py pipwick.data
            --preload ${PROJECT_SOURCE_DIR}/Data@/Data --js-output=pipwick-data.js
    WORKING_DIRECTORY ${page_dir}
    DEPENDS ${data_files}
    COMMENT "Packing Data/ for the page")

  # Pipwick standing, drawn as the desktop icons are.
  pipwick_icons(${CMAKE_CURRENT_BINARY_DIR}/icons icon 64)
  add_custom_command(
    OUTPUT ${page_dir}/icon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${page_dir}/icon.png
    DEPENDS ${icon}
    COMMENT "Putting the icon beside the page")
  # The page itself, written once the program and the data are there: it holds their sizes, and
  # the scripts beside the shell that it names.
  file(GLOB page_scripts CONFIGURE_DEPENDS ${page_sources}/*.js)
  add_custom_command(
    OUTPUT ${page_dir}/index.html
    COMMAND ${Python3_EXECUTABLE} ${page_sources}/make_page.py ${page_sources}/shell.html
            ${page_dir}/index.html ${page_dir}
    DEPENDS ${target} ${page_dir}/pipwick.data ${page_sources}/make_page.py ${page_sources}/shell.html
            ${page_scripts}
    COMMENT "Writing the page around the game")
  add_custom_target(${target}_data ALL
    DEPENDS ${page_dir}/pipwick.data ${page_dir}/pipwick-data.js ${page_dir}/icon.png)
  add_dependencies(${target} ${target}_data)

  # The highest brotli quality takes about ten seconds for the program, and runs only when it
  # was linked again; gzip is there for the browsers and servers without brotli.
  find_program(PIPWICK_BROTLI brotli REQUIRED)
  find_program(PIPWICK_GZIP gzip REQUIRED)
  set(copies)
  foreach(file index.html index.js index.wasm pipwick-data.js pipwick.data)
    add_custom_command(
      OUTPUT ${page_dir}/${file}.br
      COMMAND ${PIPWICK_BROTLI} --best --stdout ${file} > ${file}.br
      WORKING_DIRECTORY ${page_dir}
      DEPENDS ${page_dir}/${file}
      COMMENT "Compressing ${file} with brotli")
    add_custom_command(
      OUTPUT ${page_dir}/${file}.gz
      COMMAND ${PIPWICK_GZIP} --best --no-name --stdout ${file} > ${file}.gz
      WORKING_DIRECTORY ${page_dir}
      DEPENDS ${page_dir}/${file}
      COMMENT "Compressing ${file} with gzip")
    list(APPEND copies ${page_dir}/${file}.br ${page_dir}/${file}.gz)
  endforeach()
  add_custom_target(${target}_compressed ALL DEPENDS ${copies})
  add_dependencies(${target}_compressed ${target})

  # The page carries DejaVu Sans inside index.wasm, so the font's licence goes with it, and the
  # game's own.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${page_dir}/LICENSE COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE.DejaVu ${page_dir}/LICENSE.DejaVu COPYONLY)
endfunction()
