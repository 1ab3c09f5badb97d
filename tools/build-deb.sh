#!/usr/bin/env bash
# Builds the Debian source package and its binary packages (`make deb`), into OUT (build-deb/ by
# default): pipwick_VERSION.dsc with its tarballs, pipwick_VERSION_ARCH.deb, its -dbgsym package,
# the .buildinfo and the .changes.
#
# dpkg-buildpackage writes beside the source folder, so the project's files are first copied to
# OUT/pipwick-UPSTREAM by tools/pack-sources.sh (from a git checkout: the files git tracks, and
# nothing else). The source format is 3.0 (quilt): the game is not Debian's own software, so its
# Debian revision ("-1") stays apart from the game's version, and the upstream tarball,
# pipwick_UPSTREAM.orig.tar.xz, is the same files without debian/, packed reproducibly.
#
# Usage: build-deb.sh [OUT]; JOBS=n sets the build's parallelism, WERROR=ON makes warnings errors.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$src/build-deb}")

stage=$("$src/tools/pack-sources.sh" "$src" "$out")

cd "$stage"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=${JOBS:-$(nproc)}"
export PIPWICK_WERROR="${WERROR:-OFF}"
dpkg-buildpackage -us -uc
ls "$out"
