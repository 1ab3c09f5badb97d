#!/usr/bin/python3
"""Writes the game's level as a TMX map, with the images it uses beside it: the package's sample
level, in the form that Tiled 1.8 keeps whole (it drops the image layers' repeat flags from JSON
maps, and keeps them in TMX).

Only what the game's level holds is written: tile layers (as CSV), image layers, groups, and
tile sets embedded in the map with one image; anything else in the map stops the script, so
that the sample never loses part of the level without a word.

Usage: make_sample_level.py MAP.tmj OUT_DIR
Writes OUT_DIR/NAME.tmx, NAME being the map's, and copies its images into OUT_DIR.
"""
import json
import os
import shutil
import sys
import xml.etree.ElementTree as ElementTree

from PIL import Image

# Each kind of element's JSON keys in the order Tiled writes them as attributes; None marks a
# key that becomes something else (a child element), or is implied by the element.
MAP_KEYS = ["version", "tiledversion", "orientation", "renderorder", "width", "height", "tilewidth",
            "tileheight", "infinite", "backgroundcolor", "nextlayerid", "nextobjectid"]
MAP_OTHER = {"type", "compressionlevel", "layers", "tilesets"}
TILESET_KEYS = ["firstgid", "name", "tilewidth", "tileheight", "spacing", "margin", "tilecount", "columns"]
TILESET_OTHER = {"image", "imagewidth", "imageheight"}
LAYER_KEYS = ["id", "name", "width", "height", "visible", "opacity", "offsetx", "offsety", "parallaxx",
              "parallaxy", "repeatx", "repeaty"]
LAYER_OTHER = {"type", "x", "y", "data", "image", "layers"}
# What Tiled leaves out of a TMX file when a value is the default.
DEFAULTS = {"visible": True, "opacity": 1, "offsetx": 0, "offsety": 0, "parallaxx": 1, "parallaxy": 1,
            "repeatx": False, "repeaty": False, "spacing": 0, "margin": 0, "x": 0, "y": 0}


def text(value):
    """A JSON value as TMX writes it: booleans as 0 and 1."""
    if isinstance(value, bool):
        return "1" if value else "0"
    return str(value)


def attributes(element, source, keys, other, what):
    """Copies `source`'s `keys` onto `element`, and stops on a key that is neither those nor `other`."""
    unknown = set(source) - set(keys) - other
    if unknown:
        sys.exit(f"make_sample_level: {what} has {', '.join(sorted(unknown))}, which the sample cannot hold")
    for key in keys:
        if key in source and (key not in DEFAULTS or source[key] != DEFAULTS[key]):
            element.set(key, text(source[key]))
    for key in ("x", "y"):
        if source.get(key, 0) != 0:
            sys.exit(f"make_sample_level: {what} has {key} {source[key]}, which the sample cannot hold")


def image(parent, name, folder, images):
    """An <image> of the picture `name` (relative to `folder`), noted in `images`."""
    with Image.open(os.path.join(folder, name)) as picture:
        width, height = picture.size
    images.add(name)
    ElementTree.SubElement(parent, "image", source=name, width=str(width), height=str(height))


def layer(parent, source, folder, images):
    kind = source["type"]
    what = f'layer "{source.get("name")}"'
    if kind == "tilelayer":
        element = ElementTree.SubElement(parent, "layer")
        attributes(element, source, LAYER_KEYS, LAYER_OTHER - {"image", "layers"}, what)
        cells = source["data"]
        if not isinstance(cells, list):
            sys.exit(f"make_sample_level: {what} has encoded data, which the sample cannot hold")
        width = source["width"]
        rows = [",".join(str(cell) for cell in cells[row:row + width]) for row in range(0, len(cells), width)]
        data = ElementTree.SubElement(element, "data", encoding="csv")
        data.text = "\n" + ",\n".join(rows) + "\n"
    elif kind == "imagelayer":
        element = ElementTree.SubElement(parent, "imagelayer")
        attributes(element, source, LAYER_KEYS, LAYER_OTHER - {"data", "layers"}, what)
        image(element, source["image"], folder, images)
    elif kind == "group":
        element = ElementTree.SubElement(parent, "group")
        attributes(element, source, LAYER_KEYS, LAYER_OTHER - {"data", "image"}, what)
        for child in source["layers"]:
            layer(element, child, folder, images)
    else:
        sys.exit(f"make_sample_level: {what} is a {kind}, which the sample cannot hold")


def tmx(level, folder):
    """The map `level` (parsed JSON, its images relative to `folder`) as a TMX tree, and the images it uses."""
    images = set()
    root = ElementTree.Element("map")
    attributes(root, level, MAP_KEYS, MAP_OTHER, "the map")
    for source in level["tilesets"]:
        tileset = ElementTree.SubElement(root, "tileset")
        attributes(tileset, source, TILESET_KEYS, TILESET_OTHER, f'tile set "{source.get("name")}"')
        image(tileset, source["image"], folder, images)
    for source in level["layers"]:
        layer(root, source, folder, images)
    ElementTree.indent(root, space=" ")
    return ElementTree.ElementTree(root), images


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    map_file, out_dir = argv[1], argv[2]
    folder = os.path.dirname(map_file) or "."
    with open(map_file, encoding="utf-8") as source:
        tree, images = tmx(json.load(source), folder)
    os.makedirs(out_dir, exist_ok=True)
    name = os.path.splitext(os.path.basename(map_file))[0] + ".tmx"
    with open(os.path.join(out_dir, name), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="UTF-8"?>\n')
        tree.write(out, encoding="UTF-8", xml_declaration=False)
        out.write(b"\n")
    for picture in sorted(images):
        shutil.copyfile(os.path.join(folder, picture), os.path.join(out_dir, picture))


if __name__ == "__main__":
    main(sys.argv)
