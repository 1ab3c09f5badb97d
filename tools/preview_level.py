#!/usr/bin/python3
"""Composes what the game shows of a level in its 1600x900 window, without the game.

It follows the game's drawing rules with the level's fixed camera (tools/level_view.py reads
it from the game's sources; with the 1600 x 900 window: offset (800, 450),
target (800, 2215), zoom 1): world x 0..1600 and y 1765..2665 are on screen; layers are
drawn bottom to top; a layer with offset o and parallax factor f sits at
o + (800, 2215) * (1 - f) plus whatever its groups hand down; image layers are drawn
once at that point, or with "repeatx" tiled across x 0..1600 in a band one image high
starting at that y ("repeatx" with "repeaty" covers world (0, 0)-(1600, 900)); tile
layers draw each cell at its grid position plus the layer's point. Pipwick's first
frame stands last, its bottom centre at (800, 2440).

Usage: preview_level.py [MAP.tmj] [OUT.png] [SPRITE.png]
"""
import json
import os
import sys

from PIL import Image

import level_view

SCREEN_W, SCREEN_H = level_view.WINDOW_W, level_view.WINDOW_H
CAMERA_TARGET = tuple(float(c) for c in level_view.CAMERA_TARGET)
VIEW_ORIGIN = (CAMERA_TARGET[0] - SCREEN_W // 2, CAMERA_TARGET[1] - SCREEN_H // 2)
PLAYER_FOOT = level_view.PLAYER_FOOT
FRAME_COUNT = 6
CLEAR_COLOUR = (245, 245, 245, 255)   # the scene's background before the map
GID_MASK = 0x0FFFFFFF                 # strips Tiled's flip flags; flips are drawn unflipped


class View:
    """The screen image plus the world-to-screen shift of the fixed camera."""

    def __init__(self):
        self.img = Image.new("RGBA", (SCREEN_W, SCREEN_H), CLEAR_COLOUR)

    def draw(self, picture, world_x, world_y):
        x = int(round(world_x - VIEW_ORIGIN[0]))
        y = int(round(world_y - VIEW_ORIGIN[1]))
        if x >= SCREEN_W or y >= SCREEN_H or x + picture.width <= 0 or y + picture.height <= 0:
            return
        self.img.alpha_composite(picture, (max(0, x), max(0, y)),
                                 (max(0, -x), max(0, -y)))


def tiled_band(texture, shift_x, shift_y, width, height):
    """A width x height picture of the texture repeated, read from (shift_x, shift_y)."""
    band = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    tw, th = texture.size
    sx, sy = int(round(shift_x)) % tw, int(round(shift_y)) % th
    for y in range(-sy, height, th):
        for x in range(-sx, width, tw):
            band.alpha_composite(texture, (max(0, x), max(0, y)), (max(0, -x), max(0, -y)))
    return band


class Renderer:
    def __init__(self, map_path):
        with open(map_path) as f:
            self.map = json.load(f)
        self.dir = os.path.dirname(map_path) or "."
        self.images = {}
        origin = (self.map.get("parallaxoriginx", 0), self.map.get("parallaxoriginy", 0))
        # Screen position of the parallax origin, minus the screen centre.
        self.term = (origin[0] - CAMERA_TARGET[0], origin[1] - CAMERA_TARGET[1])
        self.tilesets = sorted(self.map["tilesets"], key=lambda t: t["firstgid"])

    def image(self, name):
        if name not in self.images:
            self.images[name] = Image.open(os.path.join(self.dir, name)).convert("RGBA")
        return self.images[name]

    def render(self, view):
        for layer in self.map["layers"]:
            self.layer(view, layer, (0.0, 0.0))

    def layer(self, view, layer, handed):
        fx, fy = layer.get("parallaxx", 1.0), layer.get("parallaxy", 1.0)
        lx = handed[0] + layer.get("offsetx", 0) - self.term[0] * (1 - fx)
        ly = handed[1] + layer.get("offsety", 0) - self.term[1] * (1 - fy)
        kind = layer["type"]
        if kind == "tilelayer":
            self.tiles(view, layer, lx, ly)
        elif kind == "imagelayer":
            self.picture(view, layer, lx, ly)
        elif kind == "group":
            for child in layer["layers"]:
                self.layer(view, child, (lx, ly))
        else:
            raise SystemExit(f"layer {layer['name']!r}: the game cannot draw a {kind}")

    def picture(self, view, layer, lx, ly):
        tex = self.image(layer["image"])
        rx, ry = layer.get("repeatx", False), layer.get("repeaty", False)
        if not rx and not ry:
            view.draw(tex, lx, ly)
        elif rx and ry:
            view.draw(tiled_band(tex, -lx, -ly, SCREEN_W, SCREEN_H), 0, 0)
        elif rx:
            view.draw(tiled_band(tex, -lx, 0, SCREEN_W, tex.height), 0, ly)
        else:
            view.draw(tiled_band(tex, 0, -ly, tex.width, SCREEN_H), lx, 0)

    def tile_source(self, gid):
        ts = None
        for t in self.tilesets:
            if t["firstgid"] <= gid:
                ts = t
        index = gid - ts["firstgid"]
        w, h = ts["tilewidth"], ts["tileheight"]
        col, row = index % ts["columns"], index // ts["columns"]
        x = ts.get("margin", 0) + col * (w + ts.get("spacing", 0))
        y = ts.get("margin", 0) + row * (h + ts.get("spacing", 0))
        return self.image(ts["image"]).crop((x, y, x + w, y + h))

    def tiles(self, view, layer, lx, ly):
        tw, th = self.map["tilewidth"], self.map["tileheight"]
        width = layer["width"]
        data = layer["data"]
        # Column-major, as the game draws them: later columns on top.
        for col in range(width):
            for row in range(layer["height"]):
                gid = data[row * width + col] & GID_MASK
                if gid:
                    view.draw(self.tile_source(gid), lx + col * tw, ly + row * th)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(here, "..", "Data")
    map_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(data, "Level 1.tmj")
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/level_preview.png"
    sprite_path = sys.argv[3] if len(sys.argv) > 3 else os.path.join(data, "pipwick.png")
    view = View()
    Renderer(map_path).render(view)
    sheet = Image.open(sprite_path).convert("RGBA")
    fw = sheet.width // FRAME_COUNT
    frame = sheet.crop((0, 0, fw, sheet.height))
    view.draw(frame, PLAYER_FOOT[0] - fw // 2, PLAYER_FOOT[1] - sheet.height)
    view.img.save(out)
    print(out)


if __name__ == "__main__":
    main()
