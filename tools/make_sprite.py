#!/usr/bin/python3
"""Draws Pipwick's sprite sheet: six frames in one row, facing right.

Each frame is painted on a small pixel grid from a handful of shapes (body,
ears, tail, arms, feet), every shape with its own dark outline, and then scaled
up by a whole factor with nearest-neighbour sampling so the pixels stay crisp.

Frame meanings, as the game uses them:
  0 standing / contact   1 footfall (front foot lands)   2 passing
  3 push-off, also shown while rising in a jump
  4 footfall (back foot lands), also shown while falling   5 passing
The lowest pixel row of every frame is a foot, because the game stands the
bottom edge of the frame on the ground line.

Usage: make_sprite.py OUT.png [PREVIEW.png]
"""
import math
import sys

from PIL import Image

GRID_W, GRID_H = 24, 26   # drawing resolution of one frame
SCALE = 4                 # 96 x 104 px frames on screen
FRAME_COUNT = 6

# Palette: a warm orange fox-kit that stands out against green grass and blue sky.
OUTLINE = (52, 30, 36, 255)
FUR = (242, 150, 64, 255)
FUR_SHADE = (206, 106, 52, 255)
FUR_LIGHT = (255, 196, 120, 255)
BELLY = (255, 234, 200, 255)
BELLY_SHADE = (240, 204, 164, 255)
EAR_INNER = (250, 150, 150, 255)
EYE = (36, 24, 36, 255)
EYE_SHINE = (255, 255, 255, 255)
CHEEK = (255, 128, 120, 255)
NOSE = (92, 44, 48, 255)
FOOT = (128, 78, 56, 255)
FOOT_FAR = (96, 56, 44, 255)
TAIL_TIP = (255, 238, 214, 255)


def darker(colour):
    """A deeper, slightly warmer tone of a colour, for inner lines."""
    r, g, b, a = colour
    return (int(r * 0.74), int(g * 0.62), int(b * 0.64), a)


class Canvas:
    """A frame on the drawing grid: a dict from (x, y) to an RGBA colour."""

    def __init__(self):
        self.pixels = {}

    def inside(self, x, y):
        return 0 <= x < GRID_W and 0 <= y < GRID_H

    def put(self, x, y, colour):
        if self.inside(x, y):
            self.pixels[(x, y)] = colour

    def shape(self, mask, fill, outline=OUTLINE):
        """Paints a shape with a one-pixel outline around it (4-neighbourhood).

        Where the outline falls on a part already painted it is drawn as a darker
        tone of that part instead of the full outline colour, which keeps the inner
        lines soft and the silhouette crisp."""
        ring = set()
        for (x, y) in mask:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                p = (x + dx, y + dy)
                if p not in mask:
                    ring.add(p)
        for p in ring:
            under = self.pixels.get(p)
            self.put(*p, outline if under is None or under == outline else darker(under))
        for p in mask:
            self.put(*p, fill(p) if callable(fill) else fill)

    def image(self):
        img = Image.new("RGBA", (GRID_W, GRID_H), (0, 0, 0, 0))
        for (x, y), c in self.pixels.items():
            img.putpixel((x, y), c)
        return img


def ellipse(cx, cy, rx, ry):
    """Grid cells whose centres lie inside the ellipse."""
    cells = set()
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                cells.add((x, y))
    return cells


def polygon(points):
    """Grid cells whose centres lie inside a convex or simple polygon."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    cells = set()
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            px, py = x + 0.5, y + 0.5
            inside = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                cells.add((x, y))
    return cells


def eroded(mask):
    """The cells of a shape that have all four neighbours inside it."""
    return {(x, y) for (x, y) in mask
            if all((x + dx, y + dy) in mask for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}


def foot(c, x, bottom, colour):
    """A foot: a 4x2 rounded nub whose fill ends at row `bottom`."""
    mask = {(x + i, bottom - j) for i in range(4) for j in range(2)}
    mask.discard((x, bottom - 1))  # rounded heel
    c.shape(mask, colour)


def leg(c, x, top, bottom, colour):
    """A stubby two-pixel-wide leg from the body down to a foot."""
    if bottom < top:
        return
    c.shape({(x + i, y) for i in range(2) for y in range(top, bottom + 1)}, colour)


def arm(c, ax, ay, spec, colour):
    """A small paw: a short blob from the shoulder (ax, ay) + the spec's offset, pointing
    at the spec's angle in degrees (0 = forward/right, 90 = down, -90 = up)."""
    dx, dy, angle, length = spec
    ax, ay = ax + dx, ay + dy
    a = math.radians(angle)
    ex, ey = ax + length * math.cos(a), ay + length * math.sin(a)
    mask = set()
    for t in range(0, 11):
        f = t / 10
        mask |= ellipse(ax + (ex - ax) * f + 0.5, ay + (ey - ay) * f + 0.5, 0.9, 0.9)
    c.shape(mask, colour)


def draw_frame(pose):
    c = Canvas()
    bob = pose["bob"]          # + moves the body down
    stretch = pose["stretch"]  # + makes the body taller and narrower
    cx, cy = 11.5, 14.0 + bob
    rx, ry = 7.6 - 0.5 * stretch, 7.0 + stretch * 0.6
    body_bottom = int(cy + ry)

    # Tail: a big fluffy brush curling up behind, with a cream tip.
    tail_dy = pose["tail"]
    ty = cy - 1.0 + tail_dy
    tail = ellipse(4.8, ty + 2.0, 2.4, 2.6) | ellipse(3.4, ty - 0.6, 2.4, 2.4) | ellipse(3.4, ty - 3.0, 1.8, 1.7)
    c.shape(tail, lambda p: TAIL_TIP if p[1] < ty - 1.4 else (FUR_SHADE if p[1] > ty + 2.6 else FUR))

    # Far side, behind the body: far leg and foot (darker), far arm.
    fx, fb = pose["far_foot"]
    leg(c, fx + 1, body_bottom - 1, fb - 2, FOOT_FAR)
    foot(c, fx, fb, FOOT_FAR)
    arm(c, 8.5, cy + 1.5, pose["far_arm"], FUR_SHADE)

    # Ears, behind the head: the body's outline makes the crease at their base.
    ear_lift = pose["ears"]
    top = cy - ry
    far_ear = polygon([(5.2, top + 3.6), (6.6, top - 3.4 - ear_lift), (7.6, top - 3.4 - ear_lift),
                       (10.6, top + 1.2)])
    c.shape(far_ear, FUR_SHADE)
    near_ear = polygon([(10.0, top + 1.8), (13.0, top - 4.0 - ear_lift), (14.0, top - 4.0 - ear_lift),
                        (16.6, top + 2.2)])
    inner = eroded(near_ear)
    c.shape(near_ear, lambda p: EAR_INNER if p in inner else FUR)

    # Body: one round head-and-body, lit from the upper left, with a cream belly.
    body = ellipse(cx, cy, rx, ry)

    def body_colour(p):
        u = (p[0] + 0.5 - cx) / rx
        v = (p[1] + 0.5 - cy) / ry
        bu = (p[0] + 0.5 - (cx + 4.6)) / 3.6
        bv = (p[1] + 0.5 - (cy + 3.6)) / 3.4
        if bu * bu + bv * bv <= 1.0:
            return BELLY_SHADE if v > 0.8 else BELLY
        if -0.35 * u + 0.94 * v > 0.6:
            return FUR_SHADE
        if (u + 0.4) ** 2 + (v + 0.5) ** 2 < 0.04:
            return FUR_LIGHT
        return FUR

    c.shape(body, body_colour)

    # Face: a big eye looking forward, a shine, a blushing cheek, a nose and a smile.
    ex, ey = 15, int(round(cy - 3.4))
    for dy in range(3):
        c.put(ex, ey + dy, EYE)
        c.put(ex + 1, ey + dy, EYE)
    c.put(ex + 1, ey, EYE_SHINE)
    nose_x = max(x for (x, y) in body if y == ey + 2)
    c.put(nose_x, ey + 2, NOSE)
    c.put(nose_x - 1, ey + 4, CHEEK)
    c.put(nose_x - 2, ey + 4, CHEEK)
    c.put(ex + 2, ey + 4, OUTLINE)
    if pose.get("open_mouth"):
        c.put(ex + 3, ey + 3, OUTLINE)

    # Near side, in front of the body: leg and foot, then the near arm.
    nx, nb = pose["near_foot"]
    leg(c, nx + 1, body_bottom - 1, nb - 2, FOOT)
    foot(c, nx, nb, FOOT)
    arm(c, 11.5, cy + 1.5, pose["near_arm"], FUR)
    return c


BOTTOM = GRID_H - 2  # fill row of a planted foot; its outline is the frame's last row

# Arms are (shoulder dx, shoulder dy, angle, length); angle 90 hangs down.
POSES = [
    # 0: contact, standing: both feet down, a relaxed stance.
    dict(bob=0, stretch=0, far_foot=(7, BOTTOM), near_foot=(13, BOTTOM),
         far_arm=(0, 0, 110, 2.2), near_arm=(0, 0, 80, 2.2), ears=0, tail=0),
    # 1: footfall: the near foot lands in front, the body dips.
    dict(bob=1, stretch=-0.4, far_foot=(6, BOTTOM - 1), near_foot=(14, BOTTOM),
         far_arm=(0, 0, 60, 2.2), near_arm=(0, 0, 125, 2.2), ears=-0.5, tail=1),
    # 2: passing: the far foot swings under the body, the body rises.
    dict(bob=0, stretch=0, far_foot=(10, BOTTOM - 2), near_foot=(12, BOTTOM),
         far_arm=(0, 0, 90, 2.2), near_arm=(0, 0, 100, 2.2), ears=0, tail=0),
    # 3: push-off / rising: stretched up, paws reaching up, near toe still on the ground.
    dict(bob=-1, stretch=1, far_foot=(14, BOTTOM - 3), near_foot=(8, BOTTOM),
         far_arm=(0, 0, 60, 2.2), near_arm=(6.0, 2.0, -50, 2.8), ears=1, tail=-1,
         open_mouth=True),
    # 4: footfall / falling: paws flung up and out, ears streaming up, the far foot lands.
    dict(bob=0, stretch=0.3, far_foot=(14, BOTTOM), near_foot=(7, BOTTOM - 2),
         far_arm=(-6.0, 2.5, -160, 2.8), near_arm=(6.0, 3.5, -15, 2.8), ears=1.5, tail=-1,
         open_mouth=True),
    # 5: passing: the near foot swings under the body.
    dict(bob=0, stretch=0, far_foot=(12, BOTTOM), near_foot=(10, BOTTOM - 2),
         far_arm=(0, 0, 100, 2.2), near_arm=(0, 0, 75, 2.2), ears=0, tail=0),
]


def sheet():
    out = Image.new("RGBA", (GRID_W * FRAME_COUNT, GRID_H), (0, 0, 0, 0))
    for i, pose in enumerate(POSES):
        out.paste(draw_frame(pose).image(), (i * GRID_W, 0))
    return out.resize((out.width * SCALE, out.height * SCALE), Image.NEAREST)


def preview(img, path):
    """The sheet twice as large on a checkerboard, with frame borders, for eyeballing."""
    big = img.resize((img.width * 2, img.height * 2), Image.NEAREST)
    bg = Image.new("RGBA", big.size, (200, 220, 240, 255))
    for y in range(0, big.height, 16):
        for x in range(0, big.width, 16):
            if (x // 16 + y // 16) % 2:
                bg.paste((180, 200, 225, 255), (x, y, x + 16, y + 16))
    bg.alpha_composite(big)
    fw = big.width // FRAME_COUNT
    for i in range(1, FRAME_COUNT):
        for y in range(big.height):
            bg.putpixel((i * fw, y), (255, 0, 0, 255))
    bg.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "Data/pipwick.png"
    img = sheet()
    img.save(out, optimize=True)
    if len(sys.argv) > 2:
        preview(img, sys.argv[2])


if __name__ == "__main__":
    main()
