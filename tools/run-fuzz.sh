#!/usr/bin/env bash
# Runs the map reader's fuzz target for a while: tools/run-fuzz.sh BUILD_DIR SECONDS
# Seeds come from the reader's test fixtures; the growing corpus stays in BUILD_DIR/fuzz-corpus,
# and any crashing input lands in BUILD_DIR/fuzz-findings (keep it as a test fixture in
# tests/tiled/fixtures/fuzz once fixed).
set -euo pipefail

build=${1:?usage: tools/run-fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: tools/run-fuzz.sh BUILD_DIR SECONDS}
workers=${FUZZ_WORKERS:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures="$root/tests/tiled/fixtures"

corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
# Only JSON texts make useful seeds; earlier findings are seeds too.
cp -n "$fixtures"/*.tmj "$fixtures"/tilesets/*.tsj "$fixtures"/fuzz/* "$corpus"/ 2>/dev/null || true

# A map's text is small; 64 KiB leaves room for chunks and long base64 data.
"$build/tools/fuzz/fuzz_tiled_reader" "$corpus" \
  -dict="$root/tools/fuzz/tiled.dict" \
  -max_total_time="$seconds" \
  -max_len=65536 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -fork="$workers" \
  -ignore_crashes=0 \
  -artifact_prefix="$findings/"
