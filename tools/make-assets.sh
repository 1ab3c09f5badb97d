#!/usr/bin/env bash
# Regenerates every asset in Data/: the sprite sheet, the footstep sounds, and the
# level with its images. The outputs are committed, so the game never needs this
# to run; run it after changing one of the generators.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="$here/../Data"
# Debian's interpreter, which has python3-pil.
python=/usr/bin/python3

mkdir -p "$data"
"$python" "$here/make_sprite.py" "$data/pipwick.png"
"$python" "$here/make_sounds.py" "$data"
"$python" "$here/make_level.py" "$data"
