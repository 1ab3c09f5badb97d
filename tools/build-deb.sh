#!/usr/bin/env bash
# Builds the Debian source package and its binary packages (`make deb`), into OUT (build-deb/ by
# default): pipwick_VERSION.dsc with its tarballs, pipwick_VERSION_ARCH.deb, its -dbgsym package,
# the .buildinfo and the .changes.
#
# dpkg-buildpackage writes beside the source folder, so the project's files are first copied to
# OUT/pipwick-UPSTREAM (from a git checkout: the files git tracks or would track). The source
# format is 3.0 (quilt): the game is not Debian's own software, so its Debian revision ("-1")
# stays apart from the game's version, and the upstream tarball, pipwick_UPSTREAM.orig.tar.xz,
# is the same files without debian/, packed reproducibly.
#
# Usage: build-deb.sh [OUT]; JOBS=n sets the build's parallelism, WERROR=ON makes warnings errors.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$src/build-deb}")

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
upstream=${version%-*}
stamp=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
stage=pipwick-$upstream

rm -rf "$out"
mkdir -p "$out/$stage"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done) |
    tar -C "$src" --null -T - -cf - | tar -C "$out/$stage" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$out/$stage" -xf -
fi

tar -C "$out" --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
    --exclude="$stage/debian" -cJf "$out/pipwick_$upstream.orig.tar.xz" "$stage"

cd "$out/$stage"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=${JOBS:-$(nproc)}"
export PIPWICK_WERROR="${WERROR:-OFF}"
dpkg-buildpackage -us -uc
ls "$out"
