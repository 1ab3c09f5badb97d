#!/usr/bin/python3
"""Draws the desktop icon from the game's own sprite sheet: Pipwick standing (frame 0).

The sheet is pixel art scaled up by a whole factor, so the frame is first brought back to
its own pixel grid and then scaled up again by the largest whole factor that fits each
icon size, with nearest-neighbour sampling: those icons stay crisp, none is resampled. The
figure is 24 pixels tall, too tall for a 16 px icon, and shrunk it would be a blur of mixed
colours: that size has a figure of its own, drawn pixel by pixel in the sprite's colours
(SMALL_FIGURE). Only an icon smaller still would be resampled.

Usage: make_icon.py SHEET.png FRAMES OUT_DIR SIZE...
Writes OUT_DIR/SIZExSIZE/apps/pipwick.png for each SIZE (the hicolor theme's layout).
"""
import os
import sys

from PIL import Image

# Pipwick standing, drawn for 16 px: the ears, the white tip of the tail, the eye with its
# light, the muzzle and nose, two feet. Each letter is one of the sprite's colours; "." is clear.
SMALL_FIGURE = """
.....a.....a....
....aca...aba...
....acca.abdba..
..a.accaaabfba..
.ahaacbbbbbbbba.
ahhibjjbbbbbbbba
ahibbjjbbbbbklba
abebbbbbbbbbkkba
.abebbbbbbbemmma
.abebbbbbbenmmoa
..agcbbbbbbenmma
...agccccgbnmma.
....apcccgqqqa..
....arpa.aqqa...
...arrrra.aqqqa.
....aaaa..aaaa..
"""
SMALL_PALETTE = {
    "a": (52, 30, 36), "b": (242, 150, 64), "c": (206, 106, 52), "d": (250, 150, 150), "e": (179, 93, 40),
    "f": (185, 93, 96), "g": (152, 65, 33), "h": (255, 238, 214), "i": (188, 147, 136), "j": (255, 196, 120),
    "k": (36, 24, 36), "l": (255, 255, 255), "m": (255, 234, 200), "n": (188, 145, 128), "o": (255, 128, 120),
    "p": (71, 34, 28), "q": (128, 78, 56), "r": (96, 56, 44),
}


def pixel_scale(image):
    """The largest whole factor by which every pixel of `image` is a square block of one colour."""
    width, height = image.size
    for scale in range(min(width, height), 1, -1):
        if width % scale or height % scale:
            continue
        small = image.resize((width // scale, height // scale), Image.NEAREST)
        if small.resize(image.size, Image.NEAREST).tobytes() == image.tobytes():
            return scale
    return 1


def standing_frame(sheet_file, frames):
    """Frame 0 of the sheet on its own pixel grid, cropped to its visible pixels."""
    sheet = Image.open(sheet_file).convert("RGBA")
    frame_width = sheet.width // frames
    frame = sheet.crop((0, 0, frame_width, sheet.height))
    scale = pixel_scale(frame)
    native = frame.resize((frame.width // scale, frame.height // scale), Image.NEAREST)
    return native.crop(native.getbbox())


def small_figure():
    """SMALL_FIGURE as a picture."""
    rows = SMALL_FIGURE.split()
    figure = Image.new("RGBA", (len(rows[0]), len(rows)), (0, 0, 0, 0))
    for y, row in enumerate(rows):
        for x, letter in enumerate(row):
            if letter != ".":
                figure.putpixel((x, y), SMALL_PALETTE[letter] + (255,))
    return figure


def icon(figure, size):
    """`figure` scaled by the largest whole factor that fits, centred on a clear square; below
    the figure's own size, the small figure drawn for it (shrunk only if even that is too big)."""
    factor = min(size // figure.width, size // figure.height)
    if factor < 1:
        figure = small_figure()
        factor = min(size // figure.width, size // figure.height)
    if factor >= 1:
        scaled = figure.resize((figure.width * factor, figure.height * factor), Image.NEAREST)
    else:
        shrink = min(size / figure.width, size / figure.height)
        fitted = (max(1, round(figure.width * shrink)), max(1, round(figure.height * shrink)))
        scaled = figure.resize(fitted, Image.LANCZOS)
    canvas = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    canvas.paste(scaled, ((size - scaled.width) // 2, (size - scaled.height) // 2))
    return canvas


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    sheet_file, frames, out_dir = argv[1], int(argv[2]), argv[3]
    figure = standing_frame(sheet_file, frames)
    for size in (int(text) for text in argv[4:]):
        folder = os.path.join(out_dir, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        icon(figure, size).save(os.path.join(folder, "pipwick.png"), optimize=True)


if __name__ == "__main__":
    main(sys.argv)
