#!/usr/bin/env bash
# Builds the game's libraries for the browser (WebAssembly) from Debian's own source packages,
# once, into a cache folder outside the source tree; later runs reuse it. Prints the folder.
#
# The sources come through a private apt configuration (a deb-src entry for bookworm main kept
# in the cache), so the system's apt sources are never changed. Progress goes to stderr; the
# only line on stdout is the prefix holding include/ and lib/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}

"$here/../install-deps.sh" web >&2

# The libraries are rebuilt whenever this recipe or the compiler changes.
recipe_hash=$( { cat "$0"; emcc --version 2>/dev/null | head -1; } | sha256sum | cut -c1-16)
cache_root=${PIPWICK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pipwick-web}
cache=$cache_root/$recipe_hash
prefix=$cache/prefix
stamp=$prefix/.complete

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec 9>"$cache_root/lock"
flock 9
if [ -f "$stamp" ]; then    # another run finished it while this one waited
  echo "$prefix"
  exit 0
fi

log() { echo "== web deps: $*" >&2; }
rm -rf "$cache"
mkdir -p "$cache"/{src,build,apt/lists/partial,apt/cache/archives/partial} "$prefix"/{include,lib}
export NODE_PATH=/usr/share/nodejs

# A private apt: its own sources file, lists and cache, nothing under /etc or /var touched.
apt_private=(
  -o Dir::Etc::sourcelist="$cache/apt/sources.list"
  -o Dir::Etc::sourceparts=/dev/null
  -o Dir::State::Lists="$cache/apt/lists"
  -o Dir::Cache="$cache/apt/cache"
  -o Debug::NoLocking=1
)
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$cache/apt/sources.list"
log "fetching the source lists"
apt-get "${apt_private[@]}" update -qq >&2

sources=(zlib libpng1.6 giflib xz-utils libzstd simdjson nlohmann-json3 pugixml libstb freetype
  libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf)
log "downloading ${sources[*]}"
(cd "$cache/src" && apt-get "${apt_private[@]}" source --download-only -qq "${sources[@]}" >&2)

# Unpacks a source package (with Debian's patches applied) and prints its folder.
unpack() {
  local dsc
  dsc=$(ls "$cache/src/$1"_*.dsc)
  dpkg-source --no-check -x "$dsc" "$cache/src/$1" >/dev/null
  echo "$cache/src/$1"
}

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
  log "building $name"
  emcmake cmake -S "$src" -B "$cache/build/$name" "${cmake_common[@]}" "$@" >&2
  cmake --build "$cache/build/$name" -j "$jobs" >&2
  cmake --install "$cache/build/$name" >&2
}

# zlib's cleaned source lacks a file its CMake wants; its own configure script is enough.
src=$(unpack zlib)
log "building zlib"
(cd "$src" && CFLAGS="$opt_flags" emconfigure ./configure --static --prefix="$prefix" >&2 &&
  emmake make -j "$jobs" libz.a >&2 && emmake make install >&2)

cmake_build libpng "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

# giflib builds with a plain Makefile; only its library is needed, built here file by file.
src=$(unpack giflib)
log "building giflib"
gif_sources=(dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
(cd "$src" && for f in "${gif_sources[@]}"; do emcc $opt_flags -c "$f" -o "$cache/build/${f%.c}.o"; done)
emar rcs "$prefix/lib/libgif.a" $(for f in "${gif_sources[@]}"; do echo "$cache/build/${f%.c}.o"; done)
cp "$src/gif_lib.h" "$prefix/include/"

# liblzma's CMake cannot work out the byte order of wasm; its configure script can.
src=$(unpack xz-utils)
log "building liblzma"
(cd "$src" && CFLAGS="$opt_flags" emconfigure ./configure --prefix="$prefix" --host=wasm32-unknown-emscripten \
  --disable-shared --enable-static --disable-threads --disable-nls --disable-doc --disable-scripts \
  --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links >&2 &&
  emmake make -j "$jobs" -C src/liblzma >&2 && emmake make -C src/liblzma install >&2)

cmake_build zstd "$(unpack libzstd)/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF

cmake_build simdjson "$(unpack simdjson)" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF

cmake_build nlohmann-json "$(unpack nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON

cmake_build pugixml "$(unpack pugixml)" -DPUGIXML_BUILD_TESTS=OFF

# The map reader asks stb_image only for image sizes; its implementation is one define away.
src=$(unpack libstb)
log "building stb_image"
printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n' >"$cache/build/stb_image.c"
emcc $opt_flags -I"$src" -c "$cache/build/stb_image.c" -o "$cache/build/stb_image.o"
emar rcs "$prefix/lib/libstb.a" "$cache/build/stb_image.o"
mkdir -p "$prefix/include/stb"
cp "$src/stb_image.h" "$prefix/include/stb/"

cmake_build freetype "$(unpack freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

cmake_build sdl2 "$(unpack libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON

sdl_dir=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
cmake_build sdl2-image "$(unpack libsdl2-image)" "${sdl_dir[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

# Only MP3 is played; SDL_mixer's bundled dr_mp3 decodes it without another library.
cmake_build sdl2-mixer "$(unpack libsdl2-mixer)" "${sdl_dir[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
  -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF

cmake_build sdl2-ttf "$(unpack libsdl2-ttf)" "${sdl_dir[@]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"

rm -rf "$cache/build" "$cache/src" "$cache/apt"
touch "$stamp"
# Builds for earlier recipes are of no further use.
find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$recipe_hash" -exec rm -rf {} +
log "done: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
