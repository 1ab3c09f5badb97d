#!/usr/bin/python3
"""Writes the level designers' guide that the package installs: a template of its own (what the
package names otherwise than the source tree, the sample level) with the README's "Making
levels" section in place of its line @MAKING_LEVELS@, the section's headings raised one level.
The README stays the one text to keep true.

Usage: make_level_guide.py README.md TEMPLATE.md.in OUT.md
"""
import sys

SECTION = "## Making levels"
PLACE = "@MAKING_LEVELS@"


def section(readme):
    """The README's "Making levels" section, without its own heading, up to the next section."""
    lines = readme.splitlines()
    try:
        start = lines.index(SECTION) + 1
    except ValueError:
        sys.exit(f"make_level_guide: the README has no line {SECTION!r}")
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    # A heading of the section's own (###) becomes one of the guide's (##); code is left alone.
    body, fenced = [], False
    for line in lines[start:end]:
        fenced ^= line.startswith("```")
        body.append(line[1:] if not fenced and line.startswith("###") else line)
    return "\n".join(body).strip("\n")


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as readme, open(argv[2], encoding="utf-8") as template:
        text, lines = readme.read(), template.read().splitlines()
    if lines.count(PLACE) != 1:
        sys.exit(f"make_level_guide: {argv[2]} must have the line {PLACE} once")
    at = lines.index(PLACE)
    guide = "\n".join(lines[:at] + [section(text)] + lines[at + 1:]) + "\n"
    with open(argv[3], "w", encoding="utf-8") as out:
        out.write(guide)


if __name__ == "__main__":
    main(sys.argv)
