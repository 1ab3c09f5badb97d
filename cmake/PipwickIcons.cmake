# pipwick_icons(<out_dir> <files_var> <size>...): draws Pipwick standing, from the sprite sheet's
# first frame, as an icon of each size into <out_dir>/<size>x<size>/apps/pipwick.png (the hicolor
# theme's layout), at build time so that the icons follow the art; <files_var> gets the files.
function(pipwick_icons out_dir files_var)
  find_program(PIPWICK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)  # Debian's, with python3-pil
  set(files)
  foreach(size ${ARGN})
    list(APPEND files ${out_dir}/${size}x${size}/apps/pipwick.png)
  endforeach()
  set(sheet ${PROJECT_SOURCE_DIR}/Data/pipwick.png)
  set(sheet_frames 6)
  add_custom_command(OUTPUT ${files}
    COMMAND ${PIPWICK_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_icon.py ${sheet} ${sheet_frames} ${out_dir} ${ARGN}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_icon.py ${sheet}
    COMMENT "Drawing the icons from the sprite sheet")
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()
