#!/usr/bin/env python3
"""Writes fuzz seeds that nest as deep as the map reader allows, and one level deeper.

usage: nested_seeds.py json|tmx|tsx FOLDER

A fuzzer seldom grows nesting a thousand levels deep by itself, so these seeds take it to the
reader's depth limit (1024 nested elements, or JSON objects and arrays) from the start. Each
holds a small tile layer (or tile set) at the bottom, so that the rest of the reader runs too.
"""
import pathlib
import sys

LIMIT = 1024  # the reader's kMaxNesting

LAYER_JSON = ('{"name":"ground","type":"tilelayer","width":2,"height":1,"data":[1,2]}')
LAYER_TMX = '<layer name="ground" width="2" height="1"><data encoding="csv">1,2</data></layer>\n'


def json_map(groups):
    """A map whose tile layer sits in `groups` nested groups: 2 * groups + 4 JSON levels deep."""
    head = '{"width":2,"height":1,"tilewidth":16,"tileheight":16,"tilesets":[{"firstgid":1,' \
           '"source":"tilesets/terrain.tsj"}],"layers":'
    return head + '[{"type":"group","layers":' * groups + "[" + LAYER_JSON + "]" + "}]" * groups + "}"


def tmx_map(groups):
    """A map whose tile layer sits in `groups` nested groups: groups + 3 elements deep."""
    head = '<map width="2" height="1" tilewidth="16" tileheight="16">\n' \
           '<tileset firstgid="1" source="../tilesets/terrain.tsx"/>\n'
    return head + "<group>\n" * groups + LAYER_TMX + "</group>" * groups + "</map>\n"


def tsx_set(levels):
    """A grid tile set with `levels` nested elements under its first tile: levels + 2 deep."""
    head = '<tileset name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4">\n' \
           '<image source="terrain.png" width="73" height="37"/>\n<tile id="1">\n'
    return head + "<properties>\n" * levels + "</properties>" * levels + "</tile></tileset>\n"


# Each kind's seeds: the deepest document that is read, and the shallowest that is not.
SEEDS = {
    "json": {"nested-at-limit.tmj": json_map(LIMIT // 2 - 2), "nested-past-limit.tmj": json_map(LIMIT // 2 - 1)},
    "tmx": {"nested-at-limit.tmx": tmx_map(LIMIT - 3), "nested-past-limit.tmx": tmx_map(LIMIT - 2)},
    "tsx": {"nested-at-limit.tsx": tsx_set(LIMIT - 2), "nested-past-limit.tsx": tsx_set(LIMIT - 1)},
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SEEDS:
        sys.exit(__doc__.strip().splitlines()[2])
    folder = pathlib.Path(sys.argv[2])
    for name, text in SEEDS[sys.argv[1]].items():
        (folder / name).write_text(text)


if __name__ == "__main__":
    main()
