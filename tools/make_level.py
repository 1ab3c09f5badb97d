#!/usr/bin/python3
"""Builds "Level 1": its tile set, its backdrop images and the Tiled map itself.

Everything is painted as pixel art on a coarse grid (one art pixel = ART_SCALE
screen pixels, the same size as the character's pixels) and scaled up with
nearest-neighbour sampling. The random choices use a fixed seed, so running the
script twice gives the same files.

How the game places things (world pixels; the camera never moves): the view, the ground
line and the parallax term come from tools/level_view.py, which reads them from the game's
sources. With the 1600 x 900 window the view shows x 0..1600 and y 1765..2665 and the ground
line is y 2440; a layer with parallax factor f and offset o is drawn at
o + (800, 2215) * (1 - f), and a group hands its own offset and term down to its children;
a "repeatx" image layer fills x 0..1600, one image high, from that y.

Usage: make_level.py OUT_DIR
"""
import json
import math
import os
import random
import sys

from PIL import Image, ImageDraw

import level_view

ART_SCALE = 4
TILE = 40                     # tile size in world pixels
ART_TILE = TILE // ART_SCALE  # 10 art pixels per tile
MAP_COLUMNS, MAP_ROWS = 40, 67
VIEW_LEFT, VIEW_TOP = level_view.VIEW_LEFT, level_view.VIEW_TOP
VIEW_W, VIEW_H = level_view.WINDOW_W, level_view.WINDOW_H
GROUND_Y = level_view.GROUND_Y
GROUND_ROW = GROUND_Y // TILE  # the row that starts at the ground line
assert GROUND_ROW * TILE == GROUND_Y, "the ground line must fall on a tile row"
# The parallax term of a factor f is PARALLAX_BASE * (1 - f) with this camera.
PARALLAX_BASE = level_view.CAMERA_TARGET
TILESET_COLUMNS = 8
SEED = 20240611

# ---------------------------------------------------------------- palette
SKY_TOP = (86, 150, 226)
SKY_HORIZON = (206, 232, 246)
CLOUD = (255, 255, 255)
CLOUD_SHADE = (222, 234, 246)
CLOUD_DEEP = (196, 214, 236)

GRASS_LIGHT = (164, 222, 92)
GRASS = (110, 186, 66)
GRASS_DARK = (70, 144, 56)
GRASS_DEEP = (48, 108, 52)
DIRT_LIGHT = (168, 118, 76)
DIRT = (138, 92, 60)
DIRT_DARK = (112, 72, 48)
DEEP = (92, 60, 44)
DEEP_DARK = (74, 48, 38)
STONE_LIGHT = (184, 176, 166)
STONE = (146, 138, 132)
STONE_DARK = (104, 98, 96)

PLANT_LINE = (34, 70, 42)
WOOD_LINE = (58, 36, 30)
STONE_LINE = (58, 54, 58)
LEAF_LIGHT = (132, 204, 80)
LEAF = (84, 164, 64)
LEAF_DARK = (52, 122, 58)
PINE_LIGHT = (76, 160, 96)
PINE = (46, 126, 84)
PINE_DARK = (30, 94, 70)
BARK = (120, 80, 56)
BARK_DARK = (90, 58, 44)
WOOD_LIGHT = (214, 170, 110)
WOOD = (178, 128, 80)
WOOD_DARK = (136, 92, 60)
RED = (232, 72, 72)
RED_DARK = (180, 44, 60)
YELLOW = (255, 214, 72)
YELLOW_DARK = (226, 160, 40)
WHITE = (250, 250, 244)
BLUE = (120, 150, 240)
BLUE_DARK = (84, 104, 200)
PINK = (246, 140, 190)
PINK_DARK = (206, 94, 150)
MUSH_RED = (224, 64, 56)
MUSH_STEM = (244, 232, 210)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def upscale(img):
    return img.resize((img.width * ART_SCALE, img.height * ART_SCALE), Image.NEAREST)


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, t):
    """Ordered dithering: true where a pixel at fraction t of a step takes the next colour."""
    return t * 16 > BAYER4[y % 4][x % 4] + 0.5


def outline(img, colour):
    """Adds a one-pixel outline (4-neighbourhood) around the opaque shape of an art image."""
    w, h = img.size
    src = img.load()
    out = img.copy()
    dst = out.load()
    for y in range(h):
        for x in range(w):
            if src[x, y][3]:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and src[nx, ny][3]:
                    dst[x, y] = rgba(colour)
                    break
    return out


# ---------------------------------------------------------------- tile set
class TileSheet:
    """The tile set drawn at art resolution; cells are named so the map can find them."""

    def __init__(self, rows):
        self.rows = rows
        self.img = Image.new("RGBA", (TILESET_COLUMNS * ART_TILE, rows * ART_TILE), (0, 0, 0, 0))
        self.names = {}

    def cell(self, name, col, row):
        index = row * TILESET_COLUMNS + col
        if index in self.names.values():
            raise SystemExit(f"tile set cell ({col}, {row}) is used twice ({name})")
        self.names[name] = index
        return col * ART_TILE, row * ART_TILE

    def paste(self, name, art, col, row):
        """Pastes an art image covering one or more cells, naming each cell name_c_r."""
        cols, rows = art.width // ART_TILE, art.height // ART_TILE
        for r in range(rows):
            for c in range(cols):
                self.cell(f"{name}_{c}_{r}" if (cols, rows) != (1, 1) else name, col + c, row + r)
        self.img.alpha_composite(art, (col * ART_TILE, row * ART_TILE))

    def gid(self, name):
        return self.names[name] + 1


def speckle(img, rnd, colours, count, box=None):
    d = img.load()
    x0, y0, x1, y1 = box or (0, 0, img.width, img.height)
    for _ in range(count):
        x, y = rnd.randrange(x0, x1), rnd.randrange(y0, y1)
        d[x, y] = rgba(rnd.choice(colours))


def dirt_tile(rnd, base, dark, light, pebble=False, root=False, fade_from=None, stone=False, worm=False):
    t = Image.new("RGBA", (ART_TILE, ART_TILE), rgba(base))
    d = t.load()
    if fade_from is not None:  # blend into the layer above with a dithered band
        for y in range(4):
            for x in range(ART_TILE):
                if not dither(x, y, (y + 1) / 5):
                    d[x, y] = rgba(fade_from)
    speckle(t, rnd, [dark], 7)
    speckle(t, rnd, [light], 3)
    if pebble:
        px, py = rnd.randrange(1, 6), rnd.randrange(2, 7)
        for x, y in ((1, 0), (2, 0), (0, 1), (1, 1), (2, 1), (3, 1), (1, 2), (2, 2)):
            d[px + x, py + y] = rgba(STONE)
        d[px + 1, py] = rgba(STONE_LIGHT)
        d[px + 1, py + 2] = rgba(STONE_DARK)
        d[px + 2, py + 2] = rgba(STONE_DARK)
    if stone:  # a bigger stone half buried in the soil
        sx, sy = rnd.randrange(1, 3), rnd.randrange(2, 4)
        for y in range(5):
            for x in range(7):
                if (x - 3) ** 2 / 12.0 + (y - 2) ** 2 / 5.0 <= 1.0:
                    d[sx + x, sy + y] = rgba(STONE_DARK if y >= 3 else STONE)
        for x in range(2, 5):
            d[sx + x, sy] = rgba(STONE_LIGHT)
        d[sx + 1, sy + 1] = rgba(STONE_LIGHT)
        for x in range(1, 6):
            d[sx + x, sy + 5] = rgba(dark)
    if worm:  # a pink earthworm minding its own business
        wx, wy = rnd.randrange(1, 4), rnd.randrange(3, 7)
        for i, dy in enumerate((1, 0, 0, 1, 1, 0)):
            d[wx + i, wy + dy] = rgba(PINK_DARK if i == 5 else PINK)
    if root:
        x = rnd.randrange(2, 8)
        for y in range(0, 6):
            d[x, y] = rgba(DIRT_DARK)
            if y % 2:
                x += rnd.choice((-1, 1))
                x = max(0, min(ART_TILE - 1, x))
    return t


def grass_tile(rnd, variant):
    t = dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT)
    d = t.load()
    # Grass depth per column: 3 or 4 art pixels, with a darker fringe hanging below.
    depths = [3 + ((x * 7 + variant * 3) % 5 == 0) for x in range(ART_TILE)]
    for x in range(ART_TILE):
        for y in range(depths[x]):
            d[x, y] = rgba(GRASS)
        d[x, depths[x]] = rgba(GRASS_DARK)
        if (x + variant) % 3 == 0:
            d[x, depths[x] + 1] = rgba(GRASS_DEEP)
    # A sunlit top edge broken by a few darker blade tips.
    for x in range(ART_TILE):
        d[x, 0] = rgba(GRASS_LIGHT)
        if (x * 3 + variant * 5) % 7 == 0:
            d[x, 1] = rgba(GRASS_LIGHT)
    for x in rnd.sample(range(ART_TILE), 2):
        d[x, 2] = rgba(GRASS_DARK)
    return t


def plant(width, height):
    return Image.new("RGBA", (width, height), (0, 0, 0, 0))


def flower(petal, petal_dark, centre, height):
    t = plant(ART_TILE, ART_TILE)
    d = ImageDraw.Draw(t)
    top = ART_TILE - height
    d.line([(5, top + 2), (5, 9)], fill=rgba(LEAF))
    d.point([(4, 7), (6, 6)], fill=rgba(LEAF_LIGHT))
    d.point([(3, 8), (7, 7)], fill=rgba(LEAF))
    for x, y in ((5, top), (4, top + 1), (6, top + 1), (5, top + 2)):
        d.point((x, y), fill=rgba(petal))
    d.point((4, top + 2), fill=rgba(petal_dark))
    d.point((6, top + 2), fill=rgba(petal_dark))
    d.point((5, top + 1), fill=rgba(centre))
    return outline(t, PLANT_LINE)


def tuft(tall):
    t = plant(ART_TILE, ART_TILE)
    d = t.load()
    blades = [(2, 3), (3, 5), (4, 4), (5, 6), (6, 4), (7, 5), (8, 3)] if tall else \
             [(3, 2), (4, 3), (5, 4), (6, 3), (7, 2)]
    for x, h in blades:
        for y in range(ART_TILE - h, ART_TILE):
            d[x, y] = rgba(GRASS if y > ART_TILE - h else GRASS_LIGHT)
        d[x, ART_TILE - 1] = rgba(GRASS_DARK)
    return outline(t, PLANT_LINE)


def rock():
    t = plant(ART_TILE, ART_TILE)
    d = ImageDraw.Draw(t)
    d.ellipse([1, 4, 8, 11], fill=rgba(STONE))
    d.ellipse([2, 5, 5, 7], fill=rgba(STONE_LIGHT))
    d.line([(3, 9), (7, 9)], fill=rgba(STONE_DARK))
    d.point((7, 8), fill=rgba(STONE_DARK))
    d.rectangle([0, 10, 9, 10], fill=(0, 0, 0, 0))
    return outline(t, STONE_LINE)


def mushroom():
    t = plant(ART_TILE, ART_TILE)
    d = ImageDraw.Draw(t)
    d.rectangle([4, 6, 5, 9], fill=rgba(MUSH_STEM))
    d.pieslice([1, 2, 8, 9], 180, 360, fill=rgba(MUSH_RED))
    d.point([(3, 4), (6, 3), (5, 5)], fill=rgba(WHITE))
    return outline(t, WOOD_LINE)


def bush():
    art = plant(2 * ART_TILE, ART_TILE)
    d = ImageDraw.Draw(art)
    for box, col in (([1, 3, 10, 11], LEAF_DARK), ([8, 2, 18, 11], LEAF_DARK), ([4, 0, 14, 10], LEAF)):
        d.ellipse(box, fill=rgba(col))
    d.ellipse([6, 1, 11, 4], fill=rgba(LEAF_LIGHT))
    d.point([(4, 6), (13, 5), (9, 7), (16, 7)], fill=rgba(LEAF_LIGHT))
    d.point([(5, 8), (12, 8)], fill=rgba(RED))  # a few berries
    d.rectangle([0, 10, 19, 10], fill=(0, 0, 0, 0))
    return outline(art, PLANT_LINE)


def fence():
    art = plant(3 * ART_TILE, ART_TILE)
    d = ImageDraw.Draw(art)
    d.rectangle([0, 3, 29, 4], fill=rgba(WOOD))
    d.rectangle([0, 6, 29, 7], fill=rgba(WOOD))
    d.line([(0, 3), (29, 3)], fill=rgba(WOOD_LIGHT))
    d.line([(0, 6), (29, 6)], fill=rgba(WOOD_LIGHT))
    for x in (3, 14, 25):
        d.rectangle([x, 1, x + 2, 9], fill=rgba(WOOD))
        d.line([(x, 1), (x, 9)], fill=rgba(WOOD_LIGHT))
        d.line([(x + 2, 2), (x + 2, 9)], fill=rgba(WOOD_DARK))
        d.point((x + 1, 0), fill=rgba(WOOD))
    return outline(art, WOOD_LINE)


def signpost():
    art = plant(ART_TILE, 2 * ART_TILE)
    d = ImageDraw.Draw(art)
    d.rectangle([4, 6, 5, 19], fill=rgba(WOOD_DARK))
    d.line([(4, 6), (4, 19)], fill=rgba(WOOD))
    # A board shaped like an arrow pointing onward, to the right.
    d.polygon([(0, 2), (7, 2), (9, 5), (7, 8), (0, 8)], fill=rgba(WOOD))
    d.line([(0, 2), (7, 2)], fill=rgba(WOOD_LIGHT))
    d.line([(1, 5), (6, 5)], fill=rgba(WOOD_DARK))
    d.point([(1, 4), (3, 4), (5, 4), (2, 6), (4, 6)], fill=rgba(WOOD_DARK))
    return outline(art, WOOD_LINE)


def round_tree(rnd):
    w, h = 3 * ART_TILE, 4 * ART_TILE
    art = plant(w, h)
    d = ImageDraw.Draw(art)
    # Trunk with a root flare, standing on the bottom edge.
    d.rectangle([13, 22, 17, h - 1], fill=rgba(BARK))
    d.line([(13, 22), (13, h - 1)], fill=rgba(BARK_DARK))
    d.point([(12, h - 1), (18, h - 1), (12, h - 2)], fill=rgba(BARK))
    d.line([(16, 28), (16, 31)], fill=rgba(BARK_DARK))
    # Canopy: overlapping blobs, dark below, light towards the sun (upper left).
    for box in ([1, 8, 15, 23], [14, 7, 29, 23], [6, 13, 24, 27]):
        d.ellipse(box, fill=rgba(LEAF_DARK))
    for box in ([3, 5, 16, 19], [12, 3, 27, 18], [7, 0, 22, 13]):
        d.ellipse(box, fill=rgba(LEAF))
    for box in ([6, 4, 12, 9], [11, 1, 18, 6], [19, 5, 23, 8]):
        d.ellipse(box, fill=rgba(LEAF_LIGHT))
    px = art.load()
    for _ in range(26):
        x, y = rnd.randrange(2, w - 2), rnd.randrange(2, 24)
        if px[x, y][3] and px[x, y][:3] == LEAF:
            px[x, y] = rgba(rnd.choice((LEAF_LIGHT, LEAF_DARK)))
    for x, y in ((8, 15), (20, 12), (15, 20)):  # apples
        if px[x, y][3]:
            px[x, y] = rgba(RED)
    return outline(art, PLANT_LINE)


def pine_tree():
    w, h = 2 * ART_TILE, 4 * ART_TILE
    art = plant(w, h)
    d = ImageDraw.Draw(art)
    d.rectangle([9, 32, 11, h - 1], fill=rgba(BARK))
    d.line([(9, 32), (9, h - 1)], fill=rgba(BARK_DARK))
    tiers = [(1, 34, 18, 22), (3, 26, 16, 13), (5, 17, 14, 5), (7, 9, 12, 0)]
    for left, bottom, right, top in tiers:
        d.polygon([(left - 1, bottom), (10, top), (right + 1, bottom)], fill=rgba(PINE))
        d.line([(left, bottom), (right, bottom)], fill=rgba(PINE_DARK))
        d.line([(10, top + 1), (left + 1, bottom - 1)], fill=rgba(PINE_LIGHT))
    return outline(art, PLANT_LINE)


def clover():
    t = plant(ART_TILE, ART_TILE)
    d = t.load()
    for x, y, c in ((2, 8, LEAF), (3, 7, LEAF_LIGHT), (4, 8, LEAF), (3, 9, LEAF_DARK),
                    (6, 8, LEAF), (7, 7, LEAF_LIGHT), (8, 8, LEAF), (7, 9, LEAF_DARK),
                    (5, 9, LEAF_DARK), (5, 6, WHITE), (4, 5, WHITE), (6, 5, WHITE), (5, 4, PINK)):
        d[x, y] = rgba(c)
    return outline(t, PLANT_LINE)


def build_tileset(rnd):
    sheet = TileSheet(rows=7)
    for v in range(3):
        sheet.paste(f"grass{v}", grass_tile(rnd, v), v, 0)
    sheet.paste("dirt0", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT), 3, 0)
    sheet.paste("dirt1", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT, pebble=True), 4, 0)
    sheet.paste("dirt2", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT, root=True), 5, 0)
    sheet.paste("deep_top0", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK, fade_from=DIRT), 6, 0)
    sheet.paste("deep_top1", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK, pebble=True, fade_from=DIRT), 7, 0)
    sheet.paste("deep0", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK), 0, 1)
    sheet.paste("deep1", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK, pebble=True), 1, 1)
    sheet.paste("flower_red", flower(RED, RED_DARK, YELLOW, 7), 2, 1)
    sheet.paste("flower_yellow", flower(YELLOW, YELLOW_DARK, WHITE, 6), 3, 1)
    sheet.paste("flower_blue", flower(BLUE, BLUE_DARK, WHITE, 8), 4, 1)
    sheet.paste("tuft", tuft(False), 5, 1)
    sheet.paste("tall_grass", tuft(True), 6, 1)
    sheet.paste("rock", rock(), 7, 1)
    sheet.paste("mushroom", mushroom(), 0, 2)
    sheet.paste("bush", bush(), 1, 2)
    sheet.paste("fence", fence(), 3, 2)
    sheet.paste("sign", signpost(), 6, 2)
    sheet.paste("flower_pink", flower(PINK, PINK_DARK, YELLOW, 5), 7, 2)
    sheet.paste("tree", round_tree(rnd), 0, 3)
    sheet.paste("pine", pine_tree(), 3, 3)
    sheet.paste("clover", clover(), 5, 3)
    sheet.paste("dirt_stone", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT, stone=True), 7, 3)
    sheet.paste("dirt_worm", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT, worm=True), 5, 4)
    sheet.paste("dirt3", dirt_tile(rnd, DIRT, DIRT_DARK, DIRT_LIGHT, pebble=True), 6, 4)
    sheet.paste("deep_stone", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK, stone=True), 7, 4)
    sheet.paste("deep2", dirt_tile(rnd, DEEP, DEEP_DARK, DIRT_DARK), 5, 5)
    return sheet


# ---------------------------------------------------------------- backdrop images
def sky_image():
    """A vertical gradient, deep blue at the top of the view to pale at the horizon."""
    w, h = 16, VIEW_H // ART_SCALE
    img = Image.new("RGBA", (w, h))
    px = img.load()
    steps = 9
    horizon = (GROUND_Y - VIEW_TOP) // ART_SCALE  # art row of the ground line
    for y in range(h):
        t = min(1.0, y / horizon) ** 1.3 * (steps - 1)
        band = int(t)
        frac = t - band
        for x in range(w):
            b = band + (1 if dither(x, y, frac) else 0)
            px[x, y] = rgba(mix(SKY_TOP, SKY_HORIZON, min(b, steps - 1) / (steps - 1)))
    return upscale(img)


def cloud(d, rnd, cx, cy, size):
    """A puffy cloud: a flat-bottomed cluster of round puffs with a shaded underside."""
    puffs = []
    n = 3 + size
    for i in range(n):
        t = i / (n - 1)
        r = int((3 + size * 2.2) * (1 - abs(t - 0.45) * 1.1)) + rnd.randrange(0, 2)
        x = cx + int((t - 0.5) * (10 + size * 9))
        puffs.append((x, cy - r // 2, r))
    bottom = cy + 2
    for x, y, r in puffs:
        d.ellipse([x - r, y - r + 2, x + r, min(bottom + 1, y + r + 2)], fill=rgba(CLOUD_DEEP))
    for x, y, r in puffs:
        d.ellipse([x - r, y - r, x + r, min(bottom - 1, y + r)], fill=rgba(CLOUD_SHADE))
    for x, y, r in puffs:
        rr = max(1, r - 2)
        d.ellipse([x - rr - 1, y - r, x + rr - 1, min(bottom - 3, y + rr - 2)], fill=rgba(CLOUD))


def clouds_image(rnd):
    """A strip of clouds as wide as the view, so its repeat is seamless and not obvious."""
    w, h = VIEW_W // ART_SCALE, 80
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for cx, cy, size in ((40, 22, 2), (128, 50, 1), (196, 18, 3), (280, 58, 1), (340, 30, 2), (372, 62, 1)):
        state = rnd.getstate()
        for shift in (-w, 0, w):  # the same cloud on both sides, so the seam is invisible
            rnd.setstate(state)
            cloud(d, rnd, cx + shift, cy, size)
    for bx, by in ((236, 48), (243, 52), (231, 54)):  # a little flock of birds
        d.point([(bx - 1, by - 1), (bx, by), (bx + 1, by - 1), (bx - 2, by - 1), (bx + 2, by - 1)],
                fill=rgba((70, 84, 110)))
    return upscale(img)


def ridge(rnd, w, base, amplitude, bumps, roughness):
    """A hill skyline: a sum of gentle waves plus a little noise, one height per column."""
    waves = [(rnd.uniform(0.5, 1.0) * amplitude / (i + 1), rnd.uniform(0.6, 1.4) * (i + 1) * bumps,
              rnd.uniform(0, 6.283)) for i in range(3)]
    heights = []
    wobble = 0.0
    for x in range(w):
        y = base
        for a, f, p in waves:
            y -= a * (0.5 + 0.5 * math.sin(x / w * f * 6.283 + p))
        wobble = wobble * 0.8 + rnd.uniform(-1, 1) * roughness
        heights.append(int(round(y + wobble)))
    return heights


def hill_image(rnd, h, base, amplitude, bumps, top_colour, haze_colour, roughness=0.3,
               trees=0, tree_colour=None, light_colour=None):
    """One hill layer: a flat silhouette that grows hazier towards its foot, with an
    optional row of small round trees along the crest."""
    w = VIEW_W // ART_SCALE
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    px = img.load()
    sky = ridge(rnd, w, base, amplitude, bumps, roughness)
    for x in range(w):
        for y in range(max(0, sky[x]), h):
            depth = (y - sky[x]) / max(1, h - sky[x])
            t = min(1.0, depth * 1.6) * 4
            band = int(t)
            colour = mix(top_colour, haze_colour, (band + (1 if dither(x, y, t - band) else 0)) / 4)
            if light_colour and y - sky[x] < 2 and x > 0 and sky[x - 1] >= sky[x]:
                colour = light_colour  # sunlit edge on slopes facing the light
            px[x, y] = rgba(colour)
    d = ImageDraw.Draw(img)
    for _ in range(trees):
        x = rnd.randrange(4, w - 4)
        r = rnd.randrange(2, 5)
        y = max(sky[max(0, x - r):x + r + 1]) + 1  # the lowest ground under the crown
        d.ellipse([x - r, y - 2 * r - 1, x + r, y], fill=rgba(tree_colour))
    return upscale(img)


# ---------------------------------------------------------------- the map
def layer_offset_for(world_xy, factor):
    """The layer offset that makes a layer of this parallax factor appear at world_xy."""
    return (world_xy[0] - PARALLAX_BASE[0] * (1 - factor), world_xy[1] - PARALLAX_BASE[1] * (1 - factor))


class Layers:
    """Hands out layer ids in file order."""

    def __init__(self):
        self.next_id = 1

    def _base(self, name, kind, offset=(0, 0), parallax=(1.0, 1.0)):
        layer = {"id": self.next_id, "name": name, "type": kind, "visible": True, "opacity": 1,
                 "x": 0, "y": 0}
        self.next_id += 1
        if offset != (0, 0):
            layer["offsetx"], layer["offsety"] = offset
        if parallax != (1.0, 1.0):
            layer["parallaxx"], layer["parallaxy"] = parallax
        return layer

    def image(self, name, image, world_xy, factor, repeatx=False):
        ox, oy = layer_offset_for(world_xy, factor)
        layer = self._base(name, "imagelayer", (num(ox), num(oy)), (factor, factor))
        layer["image"] = image
        if repeatx:
            layer["repeatx"] = True
        return layer

    def tiles(self, name, grid):
        layer = self._base(name, "tilelayer")
        layer.update({"width": MAP_COLUMNS, "height": MAP_ROWS,
                      "data": [grid[r][c] for r in range(MAP_ROWS) for c in range(MAP_COLUMNS)]})
        return layer

    def group(self, name, children):
        layer = self._base(name, "group")
        layer["layers"] = children
        return layer


def num(v):
    """Whole numbers as ints, so the file reads like one Tiled writes."""
    v = round(float(v), 3)
    return int(v) if v.is_integer() else v


def empty_grid():
    return [[0] * MAP_COLUMNS for _ in range(MAP_ROWS)]


def place(grid, sheet, name, col, row, cols, rows):
    """Puts a multi-cell object with its bottom-left cell at (col, row)."""
    for r in range(rows):
        for c in range(cols):
            grid[row - rows + 1 + r][col + c] = sheet.gid(f"{name}_{c}_{r}")


def build_grids(rnd, sheet):
    ground, trees, plants = empty_grid(), empty_grid(), empty_grid()
    for c in range(MAP_COLUMNS):
        ground[GROUND_ROW][c] = sheet.gid(f"grass{rnd.randrange(3)}")
        for r in range(GROUND_ROW + 1, GROUND_ROW + 4):
            ground[r][c] = sheet.gid(rnd.choices(
                ["dirt0", "dirt1", "dirt2", "dirt3", "dirt_stone", "dirt_worm"], [7, 2, 2, 2, 1, 0.25])[0])
        ground[GROUND_ROW + 4][c] = sheet.gid(rnd.choices(["deep_top0", "deep_top1"], [4, 1])[0])
        for r in range(GROUND_ROW + 5, MAP_ROWS):
            ground[r][c] = sheet.gid(rnd.choices(["deep0", "deep1", "deep2", "deep_stone"], [4, 1, 4, 1])[0])

    stand = GROUND_ROW - 1  # the row of things standing on the grass
    # Trees and bushes stay away from the middle, where Pipwick starts.
    for col in (1, 29):
        place(trees, sheet, "tree", col, stand, 3, 4)
    for col in (7, 36):
        place(trees, sheet, "pine", col, stand, 2, 4)
    for col in (4, 26, 33):
        place(trees, sheet, "bush", col, stand, 2, 1)
    place(plants, sheet, "fence", 10, stand, 3, 1)
    place(plants, sheet, "fence", 13, stand, 3, 1)
    place(plants, sheet, "sign", 23, stand, 1, 2)

    taken = {c for c in range(MAP_COLUMNS) if plants[stand][c] or trees[stand][c]}
    scatter = ["flower_red", "flower_yellow", "flower_blue", "flower_pink", "tuft", "tall_grass",
               "tuft", "clover", "rock", "mushroom"]
    for c in range(MAP_COLUMNS):
        if c in taken or c in (19, 20):  # keep Pipwick's own spot uncluttered
            continue
        if rnd.random() < 0.65:
            plants[stand][c] = sheet.gid(rnd.choice(scatter))
    # A few flowers peeking out in front of the trees and bushes too.
    for c in (3, 5, 27, 30, 34, 37):
        if not plants[stand][c]:
            plants[stand][c] = sheet.gid(rnd.choice(scatter[:5]))
    return ground, trees, plants


def build_map(sheet, grids):
    ground, trees, plants = grids
    L = Layers()
    layers = [
        L.image("Sky", "sky.png", (0, VIEW_TOP), 1.0, repeatx=True),
        L.image("Clouds", "clouds.png", (0, 1790), 0.2, repeatx=True),
        L.image("Far hills", "hills-far.png", (0, 2060), 0.2),
        L.image("Middle hills", "hills-middle.png", (0, 2168), 0.4),
        L.image("Near hills", "hills-near.png", (0, 2256), 0.6),
    ]
    layers.append(L.group("Meadow", [
        L.tiles("Trees", trees),
        L.tiles("Ground", ground),
        L.tiles("Plants", plants),
    ]))
    w, h = sheet.img.size
    return {
        "compressionlevel": -1,
        "type": "map",
        "version": "1.8",
        "tiledversion": "1.8.2",
        "orientation": "orthogonal",
        "renderorder": "right-down",
        "infinite": False,
        "width": MAP_COLUMNS,
        "height": MAP_ROWS,
        "tilewidth": TILE,
        "tileheight": TILE,
        "backgroundcolor": "#%02x%02x%02x" % SKY_HORIZON,
        "nextlayerid": L.next_id,
        "nextobjectid": 1,
        "layers": layers,
        "tilesets": [{
            "firstgid": 1,
            "name": "meadow",
            "image": "tiles.png",
            "imagewidth": w * ART_SCALE,
            "imageheight": h * ART_SCALE,
            "tilewidth": TILE,
            "tileheight": TILE,
            "columns": TILESET_COLUMNS,
            "tilecount": TILESET_COLUMNS * sheet.rows,
            "margin": 0,
            "spacing": 0,
        }],
    }


def save_png(img, path):
    """Saves with a palette when the image has few colours, to keep Data/ small."""
    colours = img.getcolors(256)
    if colours is not None:
        img = img.quantize(colors=len(colours), method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    img.save(path, optimize=True)


def write_map(m, path):
    """Writes the map as Tiled does: indented, with each row of tile data on one line."""
    text = json.dumps(m, indent=1)
    # Fold the tile arrays (one number per line from json.dumps) into rows of the map width.
    out, buf, in_data = [], [], False
    for line in text.split("\n"):
        stripped = line.strip()
        if stripped.startswith('"data": ['):
            in_data, indent, buf = True, line[: len(line) - len(line.lstrip())], []
            continue
        if in_data:
            if stripped.startswith("]"):
                rows = [",".join(buf[i:i + MAP_COLUMNS]) for i in range(0, len(buf), MAP_COLUMNS)]
                out.append(indent + '"data": [' + (",\n" + indent + "  ").join(rows) + "]" + stripped[1:])
                in_data = False
            else:
                buf.append(stripped.rstrip(","))
            continue
        out.append(line)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "Data"
    rnd = random.Random(SEED)
    sheet = build_tileset(rnd)
    save_png(upscale(sheet.img), os.path.join(out_dir, "tiles.png"))
    save_png(sky_image(), os.path.join(out_dir, "sky.png"))
    save_png(clouds_image(rnd), os.path.join(out_dir, "clouds.png"))
    # Farther hills are paler and bluer; the near ones carry a row of trees.
    save_png(hill_image(rnd, 100, 34, 26, 1.2, (166, 194, 226), (200, 222, 240), roughness=0.2),
             os.path.join(out_dir, "hills-far.png"))
    save_png(hill_image(rnd, 72, 26, 20, 1.8, (126, 176, 178), (176, 212, 222), roughness=0.3,
                        trees=40, tree_colour=(126, 176, 178), light_colour=(146, 192, 190)),
             os.path.join(out_dir, "hills-middle.png"))
    save_png(hill_image(rnd, 50, 20, 14, 2.4, (96, 164, 96), (146, 196, 150), roughness=0.25,
                        trees=34, tree_colour=(80, 146, 88), light_colour=(124, 186, 104)),
             os.path.join(out_dir, "hills-near.png"))
    m = build_map(sheet, build_grids(rnd, sheet))
    write_map(m, os.path.join(out_dir, "Level 1.tmj"))


if __name__ == "__main__":
    main()
