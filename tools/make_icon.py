#!/usr/bin/python3
"""Draws the desktop icon from the game's own sprite sheet: Pipwick standing (frame 0).

The sheet is pixel art scaled up by a whole factor, so the frame is first brought back to
its own pixel grid and then scaled up again by the largest whole factor that fits each
icon size, with nearest-neighbour sampling: those icons stay crisp, none is resampled. An
icon smaller than the figure's own pixels (16 px for a 24 px tall figure) can only be
resampled: it is shrunk smoothly, its shape kept, so that it reads as the figure still.

Usage: make_icon.py SHEET.png FRAMES OUT_DIR SIZE...
Writes OUT_DIR/SIZExSIZE/apps/pipwick.png for each SIZE (the hicolor theme's layout).
"""
import os
import sys

from PIL import Image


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


def icon(figure, size):
    """`figure` scaled by the largest whole factor that fits (or shrunk to fit), centred on a
    clear square."""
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
