#!/usr/bin/env python3
"""Makes the page's index.html from tools/web/shell.html, after the game is linked.

Usage: make_page.py SHELL OUT PAGE_DIR

In SHELL, `{{{ INLINE name.js }}}` becomes the text of that script (a file beside SHELL),
so that the page stays one HTML file, and `{{{ PAGE_BYTES }}}` becomes a JSON object with the
size in bytes of each file the page loads with a progress bar (index.wasm and pipwick.data in
PAGE_DIR). Those are the sizes once decoded: a browser counts a compressed download in
decoded bytes, and cannot know their total from the headers.
"""
import json
import os
import re
import sys

LOADED_WITH_PROGRESS = ("index.wasm", "pipwick.data")


def page_text(shell_path, page_dir):
    """The shell with its scripts put in and the loaded files' sizes filled in."""
    with open(shell_path, encoding="utf-8") as shell:
        text = shell.read()
    here = os.path.dirname(shell_path)

    def inline(match):
        with open(os.path.join(here, match.group(1)), encoding="utf-8") as script:
            return script.read().rstrip("\n")

    text = re.sub(r"\{\{\{ INLINE ([\w.-]+\.js) \}\}\}", inline, text)
    sizes = {name: os.path.getsize(os.path.join(page_dir, name)) for name in LOADED_WITH_PROGRESS}
    # An attribute's value: JSON's quotes are written as the entity.
    return text.replace("{{{ PAGE_BYTES }}}", json.dumps(sizes).replace('"', "&quot;"))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    shell_path, out_path, page_dir = sys.argv[1:]
    text = page_text(shell_path, page_dir)
    if "{{{" in text:
        sys.exit(f"{shell_path}: a {{{{{{ ... }}}}}} left unfilled")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
