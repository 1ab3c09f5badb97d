#!/usr/bin/env bash
# Checks the Debian packages that `make deb` left in DIR (skipped, with status 77, when there are
# none):
#   check-deb.sh lintian DIR    lintian --pedantic on the .changes: no error, no warning
#   check-deb.sh contents DIR   the source package, the -dbgsym package, and the binary package's
#                               files where Debian wants them, its font taken from
#                               fonts-dejavu-core, its metadata passing the freedesktop.org validators,
#                               the level designers' guide, the Tiled project and the sample level
#                               in its documentation, the sample passing the packaged map checker
set -euo pipefail
what=$1
dir=$2
changes=$( (find "$dir" -maxdepth 1 -name 'pipwick_*.changes' 2>/dev/null || true) | sort | tail -1)
if [ -z "$changes" ]; then
  echo "no Debian package in $dir: \`make deb\` builds one"
  exit 77
fi
echo "checking $changes"

fail() {
  echo "FAIL: $*"
  exit 1
}

case "$what" in
lintian)
  lintian --pedantic --display-info --fail-on error,warning "$changes"
  ;;
contents)
  version=$(sed -n 's/^Version: //p' "$changes")
  arch=$(dpkg --print-architecture)
  deb=$dir/pipwick_${version}_$arch.deb
  for file in "$dir/pipwick_$version.dsc" "$deb" "$dir/pipwick-dbgsym_${version}_$arch.deb"; do
    [ -f "$file" ] || fail "no $file"
  done
  dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )fonts-dejavu-core(,|$)' ||
    fail "the package does not depend on fonts-dejavu-core"

  # The designers' documentation, as `dpkg-deb -c` lists it (the guide compressed, as Debian
  # compresses documentation; the examples as they are).
  listing=$(dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//')
  for file in making-levels.md.gz examples/pipwick.tiled-project examples/extensions/pipwick-check.js \
              "examples/Data/Level 1.tmx" examples/Data/tiles.png; do
    grep -qxF "./usr/share/doc/pipwick/$file" <<<"$listing" || fail "dpkg-deb -c shows no /usr/share/doc/pipwick/$file"
  done

  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  for file in usr/games/pipwick usr/bin/pipwick-mapcheck "usr/share/pipwick/Level 1.tmj" usr/share/pipwick/pipwick.png \
              usr/share/man/man6/pipwick.6.gz usr/share/man/man1/pipwick-mapcheck.1.gz \
              usr/share/doc/pipwick/copyright; do
    [ -f "$root/$file" ] || fail "the package has no /$file"
  done
  for file in usr/bin/pipwick usr/games/pipwick-mapcheck; do
    [ ! -e "$root/$file" ] || fail "the package has /$file"
  done
  sample="$root/usr/share/doc/pipwick/examples/Data/Level 1.tmx"
  out=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$root/usr/bin/pipwick-mapcheck" "$sample" 2>&1) ||
    fail "the packaged map checker finds the sample level broken: $out"
  for size in 16 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/pipwick.png" ] || fail "the package has no $size px icon"
  done
  # The font's own copyright notice is in its name table: a program that embeds it carries it.
  ! grep -q 'Bitstream' "$root/usr/games/pipwick" || fail "/usr/games/pipwick carries its own copy of the font"

  desktop=$root/usr/share/applications/io.github.pipwick.pipwick.desktop
  metainfo=$root/usr/share/metainfo/io.github.pipwick.pipwick.metainfo.xml
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  echo "desktop-file-validate $desktop: clean"
  appstreamcli validate --pedantic --no-net --explain "$metainfo"
  ;;
*)
  echo "usage: $0 lintian|contents DIR" >&2
  exit 2
  ;;
esac
