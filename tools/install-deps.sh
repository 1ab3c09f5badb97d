#!/usr/bin/env bash
# Installs the Debian packages that one kind of work on the game needs, and no more:
#   install-deps.sh build      building and playing (what `make run` needs)
#   install-deps.sh test       the test tools, on top of build (`make test`)
#   install-deps.sh bench      the benchmarks' and profiling tools, on top of test (`make bench`)
#   install-deps.sh fuzz       the fuzzing compiler, on top of build (`make fuzz`)
#   install-deps.sh package    the Debian packages' tools, on top of build (`make deb`)
#   install-deps.sh web        the browser build and its test, on their own (`make web`)
# Several groups may be named at once; with none (or "desktop"), all of them are installed.
# Packages already installed are skipped, so a set-up machine costs nothing.
set -euo pipefail

# Compiling, the libraries the game links, its built-in font, and the Python that draws the
# icons from the sprite sheet during the build.
build_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libgif-dev libpng-dev libjpeg-dev
  libsimdjson-dev nlohmann-json3-dev liblzma-dev zlib1g-dev libdeflate-dev libzstd-dev
  libpugixml-dev
  fonts-dejavu-core
  python3 python3-pil
)
# Unit tests, the whole game under a private X server, the map editor the reader is compared
# with, sound fixtures, the desktop-file validators, git for the source tarball's test. The
# benchmarks are built with the tests.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri xdotool x11-utils openbox imagemagick tiled
  python3-xlib sox libsox-fmt-mp3 lame
  desktop-file-utils appstream git
)
bench_packages=(linux-perf time)
fuzz_packages=(clang libclang-rt-14-dev)
# The Debian packages' build (what debian/control asks for beyond the build group), their checks,
# and the autopkgtest runner with what debian/tests needs.
package_packages=(
  dpkg-dev debhelper pkgconf lintian desktop-file-utils appstream
  autopkgtest xvfb xauth xdotool
)
# The compiler for WebAssembly, the tools that unpack Debian's source packages for it, the
# embedded font, the Python that draws the page's icon, the compressors of the page's files,
# and the browser that the page's test drives.
web_packages=(emscripten dpkg-dev cmake make xz-utils python3 python3-pil fonts-dejavu-core brotli gzip chromium)

groups=("$@")
if [ ${#groups[@]} -eq 0 ] || [ "${groups[*]}" = desktop ]; then groups=(build test bench fuzz package); fi

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    build) packages+=("${build_packages[@]}") ;;
    test) packages+=("${build_packages[@]}" "${test_packages[@]}") ;;
    bench) packages+=("${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    fuzz) packages+=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
    package) packages+=("${build_packages[@]}" "${package_packages[@]}") ;;
    web) packages+=("${web_packages[@]}") ;;
    *) echo "usage: $0 [build|test|bench|fuzz|package|web|desktop]..." >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
