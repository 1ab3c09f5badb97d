#!/usr/bin/env bash
# Lays out the game's sources for the Debian source package: copies them to OUT/pipwick-UPSTREAM
# and packs that copy without debian/ as OUT/pipwick_UPSTREAM.orig.tar.xz, reproducibly (names
# sorted, owner root, every date the changelog's). Prints the copy's folder.
#
# From a git checkout only the files git tracks are taken, as they stand in the work tree (a
# tracked file deleted there is left out): a notes file or a key lying untracked beside the
# sources never reaches the tarball, ignored or not. Outside git, everything but build folders
# and .git is taken.
#
# Usage: pack-sources.sh SRC OUT   (OUT is emptied first)
set -euo pipefail
src=$(cd "$1" && pwd)
out=$(realpath -m "$2")

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
upstream=${version%-*}
stamp=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
stage=pipwick-$upstream

rm -rf "$out"
mkdir -p "$out/$stage"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
  git -C "$src" ls-files -z --cached |
    (cd "$src" && while IFS= read -r -d '' file; do
      if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
    done) |
    tar -C "$src" --null --no-recursion -T - -cf - | tar -C "$out/$stage" -xf -
else
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$out/$stage" -xf -
fi

tar -C "$out" --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
    --exclude="$stage/debian" -cJf "$out/pipwick_$upstream.orig.tar.xz" "$stage"
echo "$out/$stage"
