#!/usr/bin/env bash
# Runs every benchmark built in BUILD_DIR/bench and prints their figures. Benchmarks only
# report; a benchmark that crashes is named at the end, and the script then fails.
set -uo pipefail

build_dir="${1:-build}"
bench_dir="$build_dir/bench"
if [ ! -d "$bench_dir" ]; then
  echo "run-benchmarks: no $bench_dir; build first (make bench)" >&2
  exit 1
fi

# Headless unless the caller chose drivers (for example a real display).
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

failed=()
found=0
for bench in "$bench_dir"/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  found=1
  echo "=== $(basename "$bench")"
  # The engine's information lines (stdout) would bury the figures; its warnings still show, each
  # once: a benchmark that reloads a level a thousand times would repeat its map's warnings as often.
  "$bench" > >(grep -v '^INFO: ') 2> >(awk '!seen[$0]++' >&2) || failed+=("$(basename "$bench")")
  wait
  echo
done

# The real game under its own Xvfb: start-up, level entry, frame cost, memory, pacing.
# It only reports, and never fails the run.
echo "=== bench-game"
"$(dirname "$0")/bench-game.py" "$build_dir" 2> >(grep -v '^INFO: ' >&2) || true
wait
echo

# GIF recording in the real game: frame rate with and without it, size, fidelity.
echo "=== bench-recording"
"$(dirname "$0")/bench-recording.py" "$build_dir" 2> >(grep -v '^INFO: ' >&2) || true
wait
echo

# Oversized assets refused before decoding: how soon, and at what peak memory.
echo "=== bench-limits"
"$(dirname "$0")/bench-limits.py" "$build_dir" 2> >(grep -v '^INFO: ' >&2) || true
wait
echo

if [ "$found" -eq 0 ]; then
  echo "run-benchmarks: no bench_* executables in $bench_dir" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-benchmarks: did not finish: ${failed[*]}" >&2
  exit 1
fi
