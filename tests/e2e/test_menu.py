#!/usr/bin/python3
"""The main menu as a player meets it: its picture, its keys, and the ways out, each with status 0.

Usage: test_menu.py BINARY SOURCE_DIR CASE
"""
import sys
import time

import e2e
from e2e import check

# The GUI's light look: (border, base, text) for each state of a button.
NORMAL_LOOK = ((0x83, 0x83, 0x83), (0xC9, 0xC9, 0xC9), (0x68, 0x68, 0x68))
HOVERED_LOOK = ((0x5B, 0xB2, 0xD9), (0xC9, 0xEF, 0xFE), (0x6C, 0x9B, 0xBC))
BORDER_WIDTH = 2

TITLE_CENTRE_Y = 225
TITLE_SIZE = 160  # the title's line box is this high, centred on TITLE_CENTRE_Y
TITLE_TOLERANCE = 15  # ink is not the line box: the descender of "p" pulls its middle down


def fresh_menu(session):
    """Starts the game and returns a menu screenshot taken with the pointer off the buttons."""
    session.start_game()
    session.move_mouse(5, 5)
    return session.screenshot()


def check_button(shot, rect, look, name):
    x, y, w, h = rect
    border, base, text = look
    right, bottom = x + w - 1, y + h - 1
    for px, py in [(x, y), (right, y), (x, bottom), (right, bottom),
                   (x + BORDER_WIDTH - 1, y + BORDER_WIDTH - 1), (right - 1, bottom - 1),
                   (x + w // 2, y), (x + w // 2, bottom)]:
        check(shot.getpixel((px, py)) == border,
              f"{name}: border pixel ({px}, {py}) is {shot.getpixel((px, py))}, want {border}")
    for px, py in [(x - 1, y - 1), (right + 1, bottom + 1), (x - 1, bottom), (right + 1, y)]:
        check(shot.getpixel((px, py)) == e2e.RAYWHITE,
              f"{name}: pixel ({px}, {py}) just outside is {shot.getpixel((px, py))}, want the background")
    for px, py in [(x + BORDER_WIDTH, y + BORDER_WIDTH), (right - BORDER_WIDTH, bottom - BORDER_WIDTH),
                   (x + BORDER_WIDTH, bottom - BORDER_WIDTH)]:
        check(shot.getpixel((px, py)) == base,
              f"{name}: inside pixel ({px}, {py}) is {shot.getpixel((px, py))}, want {base}")
    inside = shot.crop((x + BORDER_WIDTH, y + BORDER_WIDTH, right - 1, bottom - 1))
    colours = {c for _, c in inside.getcolors(maxcolors=1 << 16)}
    check(text in colours, f"{name}: no text in the colour {text}")
    # The label is centred in the button.
    label = e2e.difference_bbox(inside, e2e.Image.new("RGB", inside.size, base), threshold=8)
    check(label is not None, f"{name}: no label drawn")
    label_centre = ((label[0] + label[2]) / 2 + x + BORDER_WIDTH, (label[1] + label[3]) / 2 + y + BORDER_WIDTH)
    cx, cy = e2e.centre(rect)
    check(abs(label_centre[0] - cx) <= 6 and abs(label_centre[1] - cy) <= 8,
          f"{name}: label centred at {label_centre}, button centre ({cx}, {cy})")


def case_layout(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        shot = fresh_menu(session)
        check(shot.getpixel((5, 5)) == e2e.RAYWHITE, f"background is {shot.getpixel((5, 5))}")

        title = e2e.red_bbox(shot)
        check(title is not None, "no red title")
        left, top, right, bottom = title
        check(bottom <= e2e.START_BUTTON[1], f"red drawn below the title's place: {title}")
        check(abs((left + right) / 2 - e2e.WINDOW_SIZE[0] / 2) <= 8, f"title not centred: {title}")
        check(abs((top + bottom) / 2 - TITLE_CENTRE_Y) <= TITLE_TOLERANCE,
              f"title's vertical centre at {(top + bottom) / 2}, want about {TITLE_CENTRE_Y}")
        check(top >= TITLE_CENTRE_Y - TITLE_SIZE // 2 and bottom <= TITLE_CENTRE_Y + TITLE_SIZE // 2,
              f"title ink {title} outside its line box")
        check(right - left > 400, f"title only {right - left} px wide for 160 px letters")
        ink = [(n, c) for n, c in shot.crop(title).getcolors(maxcolors=1 << 16) if c != e2e.RAYWHITE]
        check(max(ink)[1] == e2e.RED, f"the title's main colour is {max(ink)[1]}, not {e2e.RED}")

        check_button(shot, e2e.START_BUTTON, NORMAL_LOOK, "Start Game")
        check_button(shot, e2e.QUIT_BUTTON, NORMAL_LOOK, "Quit")

        # The pointer over a button gives it the hovered look, and only that button.
        session.move_mouse(*e2e.centre(e2e.QUIT_BUTTON))
        hovered = session.screenshot()
        check_button(hovered, e2e.QUIT_BUTTON, HOVERED_LOOK, "Quit (hovered)")
        check_button(hovered, e2e.START_BUTTON, NORMAL_LOOK, "Start Game (Quit hovered)")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape did not end the game with status 0")


def case_quit_button(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        fresh_menu(session)
        session.click(*e2e.centre(e2e.QUIT_BUTTON))
        status = session.wait_exit()
        check(status == 0, f"Quit ended the game with status {status}")


def case_escape(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        fresh_menu(session)
        session.key("Escape")
        status = session.wait_exit()
        check(status == 0, f"Escape ended the game with status {status}")


def case_close_button(binary, source_dir):
    with e2e.Session(binary, source_dir) as session:
        fresh_menu(session)
        session.close_window()
        status = session.wait_exit()
        check(status == 0, f"the close button ended the game with status {status}")
        log = session.log_text()
        check("AUDIO: Device closed" in log and "WINDOW: Closed" in log,
              "the game did not close its audio device and window on the way out")


def case_other_keys(binary, source_dir):
    """Keys that are not the menu's, tapped and held, leave the menu as it was."""
    with e2e.Session(binary, source_dir) as session:
        before = fresh_menu(session)
        session.key("Left", "Right", "a", "d", "x", "Tab", "q")
        for held in ["Right", "Left"]:
            session.key_down(held)
            time.sleep(0.2)
            session.key_up(held)
        after = session.screenshot()
        session.assert_running("the keys to be ignored")
        check(e2e.images_equal(before, after),
              f"the menu changed: difference in {e2e.difference_bbox(before, after, threshold=0)}")
        session.key("Escape")
        check(session.wait_exit() == 0, "Escape did not end the game with status 0")


FOCUS_RING = (0x04, 0x92, 0xC7)


def check_focus(shot, focused, other, name):
    """The focus ring just outside the `focused` button, which looks hovered; `other` as ever."""
    x, y, w, h = focused
    for px, py in [(x - 4, y + h // 2), (x + w + 3, y + h // 2), (x + w // 2, y - 4), (x + w // 2, y + h + 3)]:
        check(shot.getpixel((px, py)) == FOCUS_RING,
              f"{name}: ring pixel ({px}, {py}) is {shot.getpixel((px, py))}, want {FOCUS_RING}")
    check_button(shot, focused, HOVERED_LOOK, f"{name} (focused)")
    check_button(shot, other, NORMAL_LOOK, f"{name}: the other button")


def case_keyboard(binary, source_dir):
    """Down shows the focus on Start Game and Return starts the game; back in the menu, Down twice
    and Return quit it with status 0."""
    with e2e.Session(binary, source_dir) as session:
        fresh_menu(session)
        session.key("Down")
        check_focus(session.screenshot(), e2e.START_BUTTON, e2e.QUIT_BUTTON, "after Down")
        session.key("Return")
        session.wait_log_count(e2e.level_started(), 1, "the level to load")
        e2e.back_to_menu(session)
        session.key("Down", "Down")
        check_focus(session.screenshot(), e2e.QUIT_BUTTON, e2e.START_BUTTON, "after Down, Down")
        session.key("Return")
        status = session.wait_exit()
        check(status == 0, f"Return on Quit ended the game with status {status}")


CASES = {
    "layout": case_layout,
    "quit_button": case_quit_button,
    "escape": case_escape,
    "close_button": case_close_button,
    "other_keys": case_other_keys,
    "keyboard": case_keyboard,
}

if __name__ == "__main__":
    sys.exit(e2e.run_cases(CASES, sys.argv))
