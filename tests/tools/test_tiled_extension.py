#!/usr/bin/env python3
"""The project's Tiled extension and commands in Debian's Tiled (1.8), run offscreen
(QT_QPA_PLATFORM=offscreen) on a scratch copy of the project whose session opens a map with known
faults. A driver script (tiled_extension_driver.js) works Tiled through its scripting API: "Check
with Pipwick" lists each finding with its severity, naming its layer, and activating it selects
that layer; saving a map in the project's folders checks it again, saving one elsewhere does not;
and the project's commands start the game on the game's level without rewriting it.

Tiled's scripts cannot read its Issues view or its menus, so the test reads the issues as the
extension listed them (pipwickCheck.last), and the action from Tiled's list of actions.

Usage: test_tiled_extension.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD = (pathlib.Path(arg).resolve() for arg in sys.argv[1:3])
HERE = pathlib.Path(__file__).resolve().parent
DEADLINE = 90.0

# 40 x 67 tiles of 40 px, as the game's level: a ground row, a hidden layer with tiles in the
# view, an image layer whose picture is missing, and an object layer.
BROKEN_MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="40" height="67"
     tilewidth="40" tileheight="40" infinite="0" nextlayerid="5" nextobjectid="2">
 <tileset firstgid="1" name="meadow" tilewidth="40" tileheight="40" tilecount="56" columns="8">
  <image source="tiles.png" width="320" height="280"/>
 </tileset>
 <layer id="1" name="Ground" width="40" height="67">
  <data encoding="csv">
{ground}
</data>
 </layer>
 <layer id="2" name="Ghost" width="40" height="67" visible="0">
  <data encoding="csv">
{ghost}
</data>
 </layer>
 <imagelayer id="3" name="Lost">
  <image source="lost.png" width="64" height="64"/>
 </imagelayer>
 <objectgroup id="4" name="Spawns">
  <object id="1" x="100" y="2400"/>
 </objectgroup>
</map>
"""
OTHER_MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="1" height="1"
     tilewidth="40" tileheight="40" infinite="0" nextlayerid="2" nextobjectid="1">
 <layer id="1" name="Only" width="1" height="1">
  <data encoding="csv">
0
</data>
 </layer>
</map>
"""


def csv_rows(cell_at):
    return ",\n".join(",".join(str(cell_at(column, row)) for column in range(40)) for row in range(67))


def broken_map():
    return BROKEN_MAP.format(ground=csv_rows(lambda column, row: 2 if row == 61 else 0),
                             ghost=csv_rows(lambda column, row: 3 if row == 55 and 5 <= column < 9 else 0))


def game_processes(level):
    """The command lines of running processes that play `level`."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv = (entry / "cmdline").read_bytes().split(b"\0")[:-1]
        except OSError:
            continue
        if str(level).encode() in argv and b"--level" in argv:
            found.append([part.decode() for part in argv])
    return found


class TiledExtensionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp(prefix="pipwick-tiled-"))
        project = cls.scratch / "project"
        shutil.copytree(SOURCE / "Data", project / "Data")
        shutil.copy(SOURCE / "pipwick.tiled-project", project)
        shutil.copytree(SOURCE / "extensions", project / "extensions")
        shutil.copy(HERE / "tiled_extension_driver.js", project / "extensions")
        (project / "build").symlink_to(BUILD)
        (project / "Data" / "broken.tmx").write_text(broken_map())
        (cls.scratch / "outside").mkdir()
        (cls.scratch / "outside" / "other.tmx").write_text(OTHER_MAP)
        cls.level = project / "Data" / "Level 1.tmj"
        cls.level_bytes = cls.level.read_bytes()

        home = cls.scratch / "home"
        config = home / ".config" / "mapeditor.org"
        config.mkdir(parents=True)
        session = project / "pipwick.tiled-session"
        session.write_text(json.dumps({"project": str(project / "pipwick.tiled-project"),
                                       "openFiles": [str(project / "Data" / "broken.tmx")],
                                       "activeFile": str(project / "Data" / "broken.tmx")}))
        # Tiled 1.8 runs a project's extensions once the user has enabled them for that project.
        (config / "tiled.conf").write_text(
            f"[Project]\nLastSession={session}\n[Scripting]\nEnabledProjects={project / 'pipwick.tiled-project'}\n"
            "[Install]\nCheckForUpdates=false\nDisplayNews=false\n")
        env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_DATA_HOME=str(home / ".local/share"), XDG_RUNTIME_DIR=str(home),
                   QT_QPA_PLATFORM="offscreen", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   PATH=f"{BUILD}:{os.environ.get('PATH', '/usr/bin:/bin')}")
        # Its own session, so that Tiled and the games its commands start end together.
        cls.tiled = subprocess.Popen(["tiled"], cwd=cls.scratch, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        results_file = project / "tiled-extension-results.json"
        cls.results, cls.games = None, []
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline and (cls.results is None or len(cls.games) < 2):
            if cls.results is None and results_file.exists():
                cls.results = json.loads(results_file.read_text())
            cls.games = game_processes(cls.level)
            time.sleep(0.2)
        os.killpg(cls.tiled.pid, signal.SIGKILL)
        cls.tiled.wait(DEADLINE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.assertIsNotNone(self.results, "Tiled did not run the driver: the project's extensions did not load")

    def test_action_lists_each_finding_and_selects_its_layer(self):
        self.assertTrue(self.results["registered"], "no action PipwickCheck")
        action = self.results["action"]
        self.assertEqual(action["checks"], 1)
        self.assertTrue(action["file"].endswith("/Data/broken.tmx"), action["file"])
        findings = {found["code"]: found for found in action["findings"]}
        cases = [  # code, severity, the layer it names and selects
            ("object-layer", "error", "Spawns"),
            ("missing-image", "error", "Lost"),
            ("hidden-layer", "warning", "Ghost"),
        ]
        for code, severity, layer in cases:
            with self.subTest(code):
                self.assertIn(code, findings, [found["text"] for found in action["findings"]])
                found = findings[code]
                self.assertEqual(found["severity"], severity)
                self.assertTrue(found["text"].startswith("Pipwick: broken.tmx: "), found["text"])
                self.assertIn(f"'{layer}'", found["text"])
                self.assertEqual((found["selected"], found["current"]), ([layer], layer))
                self.assertTrue(found["active"].endswith("/Data/broken.tmx"))
        self.assertEqual(sum(found["severity"] == "error" for found in action["findings"]), 2,
                         "the refused map's error is listed besides its object layer")

    def test_saving_checks_maps_in_the_project_only(self):
        for step, checks in (("saveInProject", 1), ("saveOutside", 0)):
            with self.subTest(step):
                saved = self.results[step]
                self.assertNotIn("failed", saved, saved)
                self.assertFalse(saved["modified"], f"{saved['file']} was not saved")
                self.assertEqual(saved["checks"], checks, saved["file"])

    def test_commands_play_the_level_and_leave_it_as_it_was(self):
        commands = self.results["commands"]
        self.assertNotIn("failed", commands, commands)
        self.assertTrue(commands["active"].endswith("/Data/Level 1.tmj"))
        programs = sorted(os.path.basename(argv[0]) for argv in self.games)
        self.assertEqual(programs, ["pipwick", "pipwick"], self.games)
        for argv in self.games:
            self.assertEqual(argv[1:], ["--watch", "--start", "--level", str(self.level)])
        self.assertEqual(self.level.read_bytes(), self.level_bytes, "Data/Level 1.tmj was rewritten")

    def test_checking_the_level_leaves_it_as_it_was(self):
        self.assertTrue(self.results["levelCheck"]["file"].endswith("/Data/Level 1.tmj"), self.results["levelCheck"])
        self.assertEqual(self.level.read_bytes(), self.level_bytes, "Data/Level 1.tmj was rewritten")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
