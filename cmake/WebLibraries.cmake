# The game's libraries in the browser build: static WebAssembly archives that
# tools/web/build-deps.sh builds from Debian's source packages into PIPWICK_WEB_PREFIX. They
# stand in for the desktop's pkg-config targets under the same names, so the layers link alike.
# Each archive is linked by its full path: a bare -lSDL2_mixer would make emcc fetch a port.
set(PIPWICK_WEB_PREFIX "" CACHE PATH "Where tools/web/build-deps.sh put the libraries")
if(NOT EXISTS "${PIPWICK_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "PIPWICK_WEB_PREFIX (${PIPWICK_WEB_PREFIX}) holds no finished library build; "
                      "`make web` runs tools/web/build-deps.sh first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${PIPWICK_WEB_PREFIX})

# web_library(<target> <archive>...): the archives of <prefix>/lib, in link order.
function(web_library target)
  list(TRANSFORM ARGN PREPEND ${PIPWICK_WEB_PREFIX}/lib/)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${ARGN}"
    INTERFACE_INCLUDE_DIRECTORIES
      "${PIPWICK_WEB_PREFIX}/include;${PIPWICK_WEB_PREFIX}/include/SDL2")
endfunction()

web_library(PkgConfig::SDL2 libSDL2_ttf.a libSDL2_mixer.a libSDL2_image.a libSDL2.a
  libfreetype.a libpng16.a libz.a)
web_library(PkgConfig::SIMDJSON libsimdjson.a)
web_library(PkgConfig::LZMA liblzma.a)
web_library(PkgConfig::ZLIB libz.a)
web_library(PkgConfig::DEFLATE libdeflate.a)
web_library(PkgConfig::ZSTD libzstd.a)
web_library(PkgConfig::PUGIXML libpugixml.a)
web_library(PkgConfig::PICTURE_CODECS libpng16.a libjpeg.a libz.a)
set(GIF_LIBRARY ${PIPWICK_WEB_PREFIX}/lib/libgif.a)

# Exceptions carry the game's errors to its error screen; in the browser they have to be asked for.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
