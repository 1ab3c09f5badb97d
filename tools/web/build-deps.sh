#!/usr/bin/env bash
# Builds the game's libraries for the browser (WebAssembly) from Debian's own source packages,
# once, into a cache folder outside the source tree; later runs reuse it. Prints the folder.
#
# The sources come through a private apt configuration (a deb-src entry for bookworm main kept
# in the cache), so the system's apt sources are never changed. Progress goes to stderr; the
# only line on stdout is the prefix holding include/ and lib/.
#
# Each library carries a stamp of its recipe, chained with the recipes of the libraries built
# before it: a changed recipe rebuilds that library and those after it, a new one only itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}

"$here/../install-deps.sh" web >&2
export NODE_PATH=/usr/share/nodejs
log() { echo "== web deps: $*" >&2; }

# One prefix per compiler version, outside the source tree.
cache_root=${PIPWICK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pipwick-web}
# sed reads to the end: head would close the pipe early, and emcc fail writing the rest.
compiler=$(emcc --version | sed -n 1p)
cache_key=$(echo "$compiler" | sha256sum | cut -c1-16)
cache=$cache_root/$cache_key
prefix=$cache/prefix
work=$cache/work

# Every object is optimised for size. C++ exceptions go through JavaScript: Debian's emscripten
# ships its C++ runtime prebuilt for that kind only.
opt_flags="-Oz"
eh_flags="-fexceptions"
cmake_common=(
  -G "Unix Makefiles"
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_C_FLAGS="$opt_flags"
  -DCMAKE_CXX_FLAGS="$opt_flags $eh_flags"
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node
  -DBUILD_SHARED_LIBS=OFF
)

# Configures, builds and installs a CMake project: cmake_build NAME SOURCE_DIR [OPTIONS...]
cmake_build() {
  local name=$1 src=$2
  shift 2
  emcmake cmake -S "$src" -B "$work/build/$name" "${cmake_common[@]}" "$@" >&2
  cmake --build "$work/build/$name" -j "$jobs" >&2
  cmake --install "$work/build/$name" >&2
}

# ---- the recipes: recipe_NAME SOURCE_DIR ---------------------------------------------------

# zlib's cleaned source lacks a file its CMake wants; its own configure script is enough.
recipe_zlib() {
  (cd "$1" && CFLAGS="$opt_flags" emconfigure ./configure --static --prefix="$prefix" >&2 &&
    emmake make -j "$jobs" libz.a >&2 && emmake make install >&2)
}

recipe_libpng() {
  cmake_build libpng "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# giflib builds with a plain Makefile; only its library is needed, built here file by file.
recipe_giflib() {
  local sources=(dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
  local objects=() f
  mkdir -p "$work/build/giflib"
  for f in "${sources[@]}"; do
    emcc $opt_flags -c "$1/$f" -o "$work/build/giflib/${f%.c}.o"
    objects+=("$work/build/giflib/${f%.c}.o")
  done
  rm -f "$prefix/lib/libgif.a"
  emar rcs "$prefix/lib/libgif.a" "${objects[@]}"
  cp "$1/gif_lib.h" "$prefix/include/"
}

# liblzma's CMake cannot work out the byte order of wasm; its configure script can.
recipe_liblzma() {
  (cd "$1" && CFLAGS="$opt_flags" emconfigure ./configure --prefix="$prefix" --host=wasm32-unknown-emscripten \
    --disable-shared --enable-static --disable-threads --disable-nls --disable-doc --disable-scripts \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links >&2 &&
    emmake make -j "$jobs" -C src/liblzma >&2 && emmake make -C src/liblzma install >&2)
}

recipe_zstd() {
  cmake_build zstd "$1/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF
}

recipe_simdjson() {
  cmake_build simdjson "$1" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF
}

recipe_nlohmann_json() {
  cmake_build nlohmann-json "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

recipe_pugixml() {
  cmake_build pugixml "$1" -DPUGIXML_BUILD_TESTS=OFF
}

recipe_freetype() {
  cmake_build freetype "$1" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

recipe_sdl2() {
  cmake_build sdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
}

# PNG through libpng, as on the desktop; the formats the game never reads are left out.
recipe_sdl2_image() {
  cmake_build sdl2-image "$1" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# Only MP3 is played; SDL_mixer's bundled dr_mp3 decodes it without another library.
recipe_sdl2_mixer() {
  cmake_build sdl2-mixer "$1" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
}

recipe_sdl2_ttf() {
  cmake_build sdl2-ttf "$1" -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
}

# The engine reads a JPEG's size from its header with libjpeg before SDL_image decodes it. The
# type sizes are given: emscripten's CMake finds them by running a test under this machine's
# node, which cannot load the test's wasm file. Its CMake takes a relative library folder as
# relative to the working directory, so the folder is given in full.
recipe_libjpeg() {
  cmake_build libjpeg "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DSIZE_T=4 -DUNSIGNED_LONG=4 -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
}

# libdeflate 1.14 builds with a plain Makefile; its static library is all the map reader needs.
recipe_libdeflate() {
  emmake make -C "$1" -j "$jobs" CC=emcc AR=emar CFLAGS="$opt_flags" libdeflate.a >&2
  cp "$1/libdeflate.a" "$prefix/lib/"
  cp "$1/libdeflate.h" "$prefix/include/"
}

# NAME:SOURCE_PACKAGE, in build order (a library comes after those it is built against).
libraries=(zlib:zlib libpng:libpng1.6 giflib:giflib liblzma:xz-utils zstd:libzstd simdjson:simdjson
  nlohmann_json:nlohmann-json3 pugixml:pugixml freetype:freetype sdl2:libsdl2
  sdl2_image:libsdl2-image sdl2_mixer:libsdl2-mixer sdl2_ttf:libsdl2-ttf libjpeg:libjpeg-turbo
  libdeflate:libdeflate)

# ---- which libraries need building ---------------------------------------------------------

declare -A stamp_of
pending=()
find_pending() {
  local chain entry name
  chain=$( { echo "$opt_flags $eh_flags ${cmake_common[*]}"; declare -f cmake_build; } | sha256sum | cut -c1-16)
  pending=()
  for entry in "${libraries[@]}"; do
    name=${entry%%:*}
    chain=$( { echo "$chain"; declare -f "recipe_$name"; } | sha256sum | cut -c1-16)
    stamp_of[$name]=$chain
    [ -f "$prefix/.built/$name-$chain" ] || pending+=("$entry")
  done
}

find_pending
if [ ${#pending[@]} -eq 0 ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache_root"
exec 9>"$cache_root/lock"
flock 9
find_pending    # another run may have built them while this one waited

if [ ${#pending[@]} -gt 0 ]; then
  rm -rf "$work"
  mkdir -p "$work"/{src,build,apt/lists/partial,apt/cache/archives/partial} "$prefix"/{include,lib,.built}

  # A private apt: its own sources file, lists and cache; nothing under /etc or /var is touched.
  apt_private=(
    -o Dir::Etc::sourcelist="$work/apt/sources.list"
    -o Dir::Etc::sourceparts=/dev/null
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::Cache="$work/apt/cache"
    -o Debug::NoLocking=1
  )
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$work/apt/sources.list"
  log "fetching the source lists"
  apt-get "${apt_private[@]}" update -qq >&2
  packages=("${pending[@]#*:}")
  log "downloading ${packages[*]}"
  (cd "$work/src" && apt-get "${apt_private[@]}" source --download-only -qq "${packages[@]}" >&2)

  for entry in "${pending[@]}"; do
    name=${entry%%:*}
    package=${entry#*:}
    log "building $name (from $package)"
    # Unpacked with Debian's patches applied.
    dpkg-source --no-check -x "$(ls "$work/src/${package}"_*.dsc)" "$work/src/$package" >/dev/null
    "recipe_$name" "$work/src/$package"
    rm -f "$prefix/.built/$name"-*
    touch "$prefix/.built/$name-${stamp_of[$name]}"
  done
  rm -rf "$work"
  log "done: $prefix ($(du -sh "$prefix" | cut -f1))"
fi

# Prefixes for other compiler versions are of no further use.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$cache_key" -exec rm -rf {} +
echo "$prefix"
