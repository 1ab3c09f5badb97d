#!/usr/bin/python3
"""The level as a player meets it: where Pipwick stands, how he walks and jumps, and going back.

The character is found in a screenshot by matching the frames of the sprite sheet, as drawn
or mirrored, against it over a picture of the level without him (taken once he has walked off
the screen). That tells where his feet are, which frame shows and which way he faces.

Usage: test_level.py BINARY SOURCE_DIR CASE
"""
import sys
import time

import e2e
from e2e import Image, ImageChops, check

FRAME_COUNT = 6
GROUND_Y = 675           # screen row of the ground line in the 1600 x 900 window
START_X = 800            # the character starts in the middle
WALK_SPEED = 10          # pixels per frame
FALLING_FRAME = 4
RISING_FRAME = 3
MATCH_TOLERANCE = 0.01   # share of the sprite's opaque pixels allowed to differ


class Sprite:
    """The sprite sheet's frames, each as drawn facing right and mirrored facing left."""

    def __init__(self, path):
        with Image.open(path) as sheet:
            sheet = sheet.convert("RGBA")
        self.frame_width = sheet.width // FRAME_COUNT
        self.height = sheet.height
        self.frames = {}
        for index in range(FRAME_COUNT):
            frame = sheet.crop((index * self.frame_width, 0, (index + 1) * self.frame_width, sheet.height))
            self.frames[(index, "right")] = frame
            self.frames[(index, "left")] = frame.transpose(Image.Transpose.FLIP_LEFT_RIGHT)


class Pose:
    def __init__(self, x, feet, frame, facing):
        self.x, self.feet, self.frame, self.facing = x, feet, frame, facing

    def __repr__(self):
        return f"Pose(x={self.x}, feet={self.feet}, frame={self.frame}, facing={self.facing})"


def mismatch(shot, background, frame, anchor):
    """Share of the frame's opaque pixels that the screenshot does not show at `anchor`."""
    box = (anchor[0], anchor[1], anchor[0] + frame.width, anchor[1] + frame.height)
    expected = background.crop(box)
    expected.paste(frame.convert("RGB"), (0, 0), frame.getchannel("A"))
    diff = ImageChops.difference(expected, shot.crop(box)).convert("L").point(lambda v: 255 if v > 24 else 0)
    opaque = frame.getchannel("A").point(lambda v: 255 if v else 0)
    differing = ImageChops.multiply(diff, opaque).histogram()[255]
    return differing / max(1, opaque.histogram()[255])


def find_pose(shot, background, sprite):
    """Where the character is in `shot`, by the best matching frame and facing."""
    changed = e2e.difference_bbox(shot, background)
    check(changed is not None, "the character is not on the screen")
    best = None
    for (index, facing), frame in sprite.frames.items():
        ink = frame.getchannel("A").getbbox()
        base = (changed[0] - ink[0], changed[1] - ink[1])
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                anchor = (base[0] + dx, base[1] + dy)
                score = mismatch(shot, background, frame, anchor)
                if best is None or score < best[0]:
                    best = (score, anchor, index, facing)
    score, anchor, index, facing = best
    check(score <= MATCH_TOLERANCE, f"no frame of the sprite sheet matches what changed in {changed} "
                                    f"(best: frame {index} facing {facing}, {score:.1%} differ)")
    return Pose(anchor[0] + sprite.frame_width // 2, anchor[1] + sprite.height, index, facing)


def background_without_character(session):
    """Walks the character off the right edge and returns the level as it is without him."""
    session.key_down("Right")
    try:
        # He is walking, so a picture that stops changing means he is out of sight.
        return e2e.screenshot_when_still(session, 0.3, "the character did not walk off the screen")
    finally:
        session.key_up("Right")


def check_ground_line(background):
    """The ground drawn in the level has its top edge on the ground line."""
    width = e2e.WINDOW_SIZE[0]
    columns = range(0, width, 4)
    edges = sum(background.getpixel((x, GROUND_Y - 1)) != background.getpixel((x, GROUND_Y)) for x in columns)
    check(edges >= 0.9 * len(columns), f"the ground's top edge is not at y {GROUND_Y} "
                                       f"({edges} of {len(columns)} columns change colour there)")
    row = background.crop((0, GROUND_Y, width, GROUND_Y + 1)).getcolors(maxcolors=width)
    check(max(row)[0] >= 0.8 * width, f"row {GROUND_Y} is not one run of ground colour: {sorted(row)[-3:]}")


def hold(session, key, seconds):
    session.key_down(key)
    time.sleep(seconds)
    session.key_up(key)


def walked_distance_ok(distance):
    """Half a second of walking: about 30 frames of 10 px, far fewer on a busy machine."""
    return distance % WALK_SPEED == 0 and 20 <= distance <= 600


def case_walk_and_jump(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        sprite = Sprite(session.data_path("pipwick.png"))
        session.start_game()
        e2e.start_level(session)
        shots = {"start": session.screenshot()}
        hold(session, "Right", 0.5)
        shots["walked right"] = session.screenshot()
        hold(session, "Left", 0.5)
        shots["walked left"] = session.screenshot()
        session.key_down("Up")
        time.sleep(0.1)
        shots["in the air"] = session.screenshot()
        session.key_up("Up")
        background = background_without_character_after_landing(session, sprite, shots)
        check(e2e.difference_bbox(background, shots["start"]) is not None, "no character at the start")

        check_ground_line(background)
        poses = {name: find_pose(shot, background, sprite) for name, shot in shots.items()}
        for name, pose in poses.items():
            print(f"{name}: {pose}")
        start, right, left = poses["start"], poses["walked right"], poses["walked left"]
        air, landed = poses["in the air"], poses["landed"]
        check((start.x, start.feet, start.frame, start.facing) == (START_X, GROUND_Y, 0, "right"),
              f"at the start: {start}, want x {START_X}, feet {GROUND_Y}, frame 0, facing right")
        check(right.facing == "right" and right.feet == GROUND_Y and walked_distance_ok(right.x - start.x),
              f"after walking right: {right}, from {start}")
        check(left.facing == "left" and left.feet == GROUND_Y and walked_distance_ok(right.x - left.x),
              f"after walking left: {left}, from {right}")
        check(air.x == left.x and air.feet < GROUND_Y - 10 and air.frame in (RISING_FRAME, FALLING_FRAME),
              f"in the jump: {air}, jumped from {left}")
        check(landed.x == left.x and landed.feet == GROUND_Y and landed.frame == FALLING_FRAME
              and landed.facing == "left", f"after landing: {landed}, jumped from {left}")


def background_without_character_after_landing(session, sprite, shots):
    """Waits for the jump to end (the picture stops changing), keeps that picture as "landed",
    then walks off for the background."""
    shots["landed"] = e2e.screenshot_when_still(session, 0.2, "the character did not come to rest after the jump")
    return background_without_character(session)


def case_reenter(binary, source_dir):
    """Escape gives a fresh menu; Start Game again gives a fresh level, Pipwick back at the start."""
    with e2e.Session(binary, source_dir) as session:
        session.start_game()
        session.move_mouse(5, 5)
        menu = session.screenshot()
        e2e.start_level(session)
        level = session.screenshot()
        check(not e2e.images_equal(menu, level), "Start Game did not change the picture")
        hold(session, "Right", 0.4)
        walked = session.screenshot()
        check(not e2e.images_equal(level, walked), "holding Right did not move the character")

        e2e.back_to_menu(session)
        again = session.screenshot()
        check(e2e.images_equal(menu, again),
              f"the menu after Escape differs from the first in {e2e.difference_bbox(menu, again, 0)}")
        e2e.start_level(session)
        restarted = session.screenshot()
        check(e2e.images_equal(level, restarted),
              f"the level entered again differs from the first start in "
              f"{e2e.difference_bbox(level, restarted, 0)}")
        e2e.back_to_menu(session)
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape in the menu did not end the game with status 0")


CASES = {
    "walk_and_jump": case_walk_and_jump,
    "reenter": case_reenter,
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
