#!/usr/bin/env python3
"""What the package gives level designers, as the build wrote it: the guide holds the README's
"Making levels" whole, and the sample level is the game's level, drawn by the game's own loader
to the same pixels, beside a copy of the Tiled project whose folder list names it.

Usage: test_examples.py SOURCE_DIR PACKAGING_BUILD_DIR MAPCHECK
"""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILT, MAPCHECK = (pathlib.Path(arg) for arg in sys.argv[1:4])


def mapcheck(*args):
    return subprocess.run([str(MAPCHECK), *map(str, args)], capture_output=True, text=True, timeout=120)


class ExamplesTest(unittest.TestCase):
    def test_guide_holds_the_readme_section(self):
        readme = (SOURCE / "README.md").read_text(encoding="utf-8").splitlines()
        start = readme.index("## Making levels")
        end = next(i for i in range(start + 1, len(readme)) if readme[i].startswith("## "))
        guide = (BUILT / "making-levels.md").read_text(encoding="utf-8").splitlines()
        self.assertEqual(guide[0], "# Making levels for Pipwick")
        # The section's own headings are the guide's, one level up.
        want = [line[1:] if line.startswith("### ") else line for line in readme[start + 1:end]]
        self.assertIn("## Which Tiled keeps what", want)
        self.assertIn("\n".join(want).strip("\n"), "\n".join(guide), "the guide does not hold the README's section whole")
        self.assertNotIn("@MAKING_LEVELS@", guide)

    def test_sample_level_draws_as_the_game_level(self):
        sample = BUILT / "examples" / "Data" / "Level 1.tmx"
        self.assertTrue(sample.read_text(encoding="utf-8").startswith('<?xml version="1.0" encoding="UTF-8"?>\n<map '))
        checked = mapcheck(sample)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with tempfile.TemporaryDirectory() as scratch:
            pictures = []
            for name, level in (("sample", sample), ("level", SOURCE / "Data" / "Level 1.tmj")):
                picture = pathlib.Path(scratch) / f"{name}.png"
                drawn = mapcheck("--render", picture, level)
                self.assertEqual(drawn.returncode, 0, drawn.stdout + drawn.stderr)
                pictures.append(picture.read_bytes())
            self.assertEqual(pictures[0], pictures[1], "the sample level is not drawn as the game's level")

    def test_project_with_its_extension_lists_the_sample_folder(self):
        project = BUILT / "examples" / "pipwick.tiled-project"
        self.assertEqual(project.read_bytes(), (SOURCE / "pipwick.tiled-project").read_bytes())
        extension = pathlib.Path("extensions") / "pipwick-check.js"
        self.assertEqual((project.parent / extension).read_bytes(), (SOURCE / extension).read_bytes())
        for folder in json.loads(project.read_text(encoding="utf-8"))["folders"]:
            self.assertTrue((project.parent / folder).is_dir(), f"the project lists {folder}, which is not there")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
