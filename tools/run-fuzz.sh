#!/usr/bin/env bash
# Runs the fuzz targets for a while each: tools/run-fuzz.sh BUILD_DIR SECONDS
# fuzz_tiled_reader takes map texts, fuzz_tmx_reader map texts in XML (TMX), fuzz_tsx_reader tile
# set files in XML, fuzz_pictures picture files. Seeds come from the test fixtures, and from
# tools/fuzz/nested_seeds.py for documents nested to the reader's depth limit; the growing
# corpora stay in BUILD_DIR/fuzz-corpus, BUILD_DIR/fuzz-corpus-tmx, BUILD_DIR/fuzz-corpus-tsx and
# BUILD_DIR/fuzz-corpus-pictures, and any crashing input lands in BUILD_DIR/fuzz-findings (keep it
# as a test fixture in tests/tiled/fixtures/fuzz once fixed).
set -euo pipefail

build=${1:?usage: tools/run-fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: tools/run-fuzz.sh BUILD_DIR SECONDS}
workers=${FUZZ_WORKERS:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures="$root/tests/tiled/fixtures"
findings="$build/fuzz-findings"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-corpus-tmx" "$build/fuzz-corpus-tsx" "$build/fuzz-corpus-pictures" \
         "$findings"
# Only texts of each target's own kind make useful seeds; earlier findings are seeds too.
cp -n "$fixtures"/*.tmj "$fixtures"/tilesets/*.tsj "$fixtures"/fuzz/* "$build/fuzz-corpus"/ 2>/dev/null || true
cp -n "$fixtures"/tmx/*.tmx "$build/fuzz-corpus-tmx"/ 2>/dev/null || true
cp -n "$fixtures"/tsx/* "$fixtures"/tilesets/*.tsx "$build/fuzz-corpus-tsx"/ 2>/dev/null || true
cp -n "$root"/tests/files/fixtures/*.{png,jpg,bmp} "$fixtures"/*.png "$root"/tests/tilemap/fixtures/pictures/* \
  "$build/fuzz-corpus-pictures"/ 2>/dev/null || true
# Seeds at the reader's depth limit and one level past it, which mutation alone seldom reaches.
"$root/tools/fuzz/nested_seeds.py" json "$build/fuzz-corpus"
"$root/tools/fuzz/nested_seeds.py" tmx "$build/fuzz-corpus-tmx"
"$root/tools/fuzz/nested_seeds.py" tsx "$build/fuzz-corpus-tsx"

# fuzz TARGET CORPUS DICTIONARY
fuzz() {
  # A map's or tile set's text is small; 64 KiB leaves room for chunks and long base64 data, and
  # for nesting four times as deep as the reader allows (the nested seeds are 14 to 27 KiB).
  "$build/tools/fuzz/$1" "$build/$2" \
    -dict="$root/tools/fuzz/$3" \
    -max_total_time="$seconds" \
    -max_len=65536 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -fork="$workers" \
    -ignore_crashes=0 \
    -artifact_prefix="$findings/"
}

fuzz fuzz_tiled_reader fuzz-corpus tiled.dict
fuzz fuzz_tmx_reader fuzz-corpus-tmx tmx.dict
fuzz fuzz_tsx_reader fuzz-corpus-tsx tsx.dict
fuzz fuzz_pictures fuzz-corpus-pictures pictures.dict
