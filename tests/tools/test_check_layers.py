#!/usr/bin/env python3
"""The layer check itself: a small tree that keeps to its layers passes, and each breach of a rule,
made one at a time in a copy of it, fails with the line that names that rule and nothing else."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers.py"

# Three layers: gui and app each use the engine; gui and app know nothing of each other. The
# engine has two parts in folders of their own, text above frame.
CLEAN_TREE_DOC = ("# Layers\n\n| Layer | Folder | Uses |\n|---|---|---|\n| engine | src/engine | |\n"
                  "| gui | src/gui | engine |\n| app | src/app | engine |\n\nParts:\n\n"
                  "| Part | Folder | Uses | Holds |\n|---|---|---|---|\n| frame | src/engine/frame | | drawing |\n"
                  "| text | src/engine/text | frame | glyphs |\n\nEnd.\n")
CLEAN_TREE = {
    "docs/architecture.md": CLEAN_TREE_DOC,
    "src/engine/engine.hpp": "#pragma once\n",
    "src/engine/detail/inner.hpp": "#pragma once\n",
    "src/engine/inspection/report.hpp": "#pragma once\n",
    "src/engine/frame/draw.hpp": "#pragma once\n",
    "src/engine/frame/draw.cpp": '#include "engine/frame/draw.hpp"\n#include "engine/detail/inner.hpp"\n',
    "src/engine/text/text.cpp": '#include "engine/frame/draw.hpp"\n#include "engine/engine.hpp"\n',
    "src/engine/engine.cpp": '#include "engine/engine.hpp"\n#include "engine/detail/inner.hpp"\n',
    "src/engine/CMakeLists.txt": "pipwick_layer(engine SOURCES engine.cpp HEADERS engine.hpp PUBLIC_LIBS SDL2)\n",
    "src/gui/gui.hpp": '#pragma once\n#include "engine/engine.hpp"\n',
    "src/gui/CMakeLists.txt": "pipwick_layer(gui SOURCES gui.cpp HEADERS gui.hpp LAYERS engine)\n",
    "src/app/app.hpp": '#pragma once\n#include "engine/engine.hpp"\n',
    "src/app/CMakeLists.txt": "pipwick_layer(app SOURCES app.cpp HEADERS app.hpp LAYERS engine)\n"
                              "add_executable(game main.cpp)\ntarget_link_libraries(game PRIVATE app_internals)\n",
    "tests/CMakeLists.txt": "function(pipwick_test name)\n  target_link_libraries(${name} PRIVATE ${PT_LIBS})\n"
                            "endfunction()\n",
    "tests/support/helper.hpp": '#pragma once\n#include "engine/engine.hpp"\n',
    "tests/engine/CMakeLists.txt": "pipwick_test(test_engine engine_test.cpp LIBS engine_internals)\n",
    "tests/engine/engine_test.cpp": '#include "engine/detail/inner.hpp"\n#include "support/helper.hpp"\n',
    "tests/gui/CMakeLists.txt": "# gui's tests\npipwick_test(test_gui gui_test.cpp LIBS gui engine_inspection)\n",
    "tests/gui/gui_test.cpp": '#include "gui/gui.hpp"\n#include "support/helper.hpp"\n#include "engine/inspection/report.hpp"\n',
    "tests/e2e/CMakeLists.txt": "add_executable(reference reference.cpp)\n"
                                "target_link_libraries(reference PRIVATE app)\n",
    "tests/e2e/reference.cpp": '#include "app/app.hpp"\n',
    "tests/packaging/CMakeLists.txt": "add_test(NAME desktop COMMAND validate)\n",
    "bench/CMakeLists.txt": "include(gui.cmake)\n",
    "bench/gui.cmake": "add_executable(bench_gui ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)\n"
                       "target_link_libraries(bench_gui PRIVATE gui benchmark::benchmark)\n",
    "bench/gui_bench.cpp": '#include "gui/gui.hpp"\n',
}

# (what breaks the rules, the files written over the clean tree, the lines the check must print)
BREACHES = [
    ("test includes a layer above the one it tests",
     {"tests/engine/engine_test.cpp": '#include "engine/engine.hpp"\n#include "gui/gui.hpp"\n'},
     ["tests/engine/engine_test.cpp:2: a test of engine may include only engine and the layers below it "
      "(no other layer), not gui/gui.hpp; move the case that needs gui to tests/gui/"]),
    ("test includes another layer's private header",
     {"tests/gui/gui_test.cpp": '#include "gui/gui.hpp"\n#include "engine/detail/inner.hpp"\n'},
     ["tests/gui/gui_test.cpp:2: engine/detail/inner.hpp is private to engine"]),
    ("layer includes a header of another layer's part",
     {"src/gui/gui.cpp": '#include "engine/frame/draw.hpp"\n'},
     ["src/gui/gui.cpp:1: engine/frame/draw.hpp is private to engine (a header of its frame/ folder)"]),
    ("layer includes what only tests may ask of a layer below",
     {"src/gui/gui.cpp": '#include "engine/inspection/report.hpp"\n'},
     ["src/gui/gui.cpp:1: gui may not include engine/inspection/report.hpp: it is for tests and benchmarks"]),
    ("layer links what only tests may ask of a layer below",
     {"src/gui/CMakeLists.txt": "pipwick_layer(gui SOURCES gui.cpp HEADERS gui.hpp LAYERS engine engine_inspection)\n"},
     ["src/gui/CMakeLists.txt: gui links engine_inspection, but engine_inspection is for tests and benchmarks"]),
    ("folder inside a layer that is not among its parts",
     {"src/engine/sound/sound.cpp": '#include "engine/engine.hpp"\n'},
     ["src/engine/sound/: a folder of engine that is not among its parts in docs/architecture.md"]),
    ("part listed without its folder",
     {"docs/architecture.md": CLEAN_TREE_DOC.replace("| frame | src/engine/frame | | drawing |",
                                                     "| frame | src/engine/frame | | drawing |\n| sound | src/engine/sound | | |")},
     ["docs/architecture.md: the part in src/engine/sound/ has no folder"]),
    ("part includes a part its row does not name",
     {"src/engine/frame/draw.cpp": '#include "engine/frame/draw.hpp"\n#include "engine/text/text.hpp"\n',
      "src/engine/text/text.hpp": "#pragma once\n"},
     ["src/engine/frame/draw.cpp:2: the part frame may not include src/engine/text/text.hpp: frame uses no "
      "other part"]),
    ("part uses a part listed below it",
     {"docs/architecture.md": CLEAN_TREE_DOC.replace("| frame | src/engine/frame | | drawing |",
                                                     "| frame | src/engine/frame | text | drawing |")},
     ["docs/architecture.md: the part frame uses text, which is not listed above it"]),
    ("shared test helper pulls in a layer the includer may not use",
     {"tests/support/helper.hpp": '#pragma once\n#include "gui/gui.hpp"\n'},
     ["tests/support/helper.hpp:2 (reached from tests/engine/engine_test.cpp through tests/support/helper.hpp): "
      "a test of engine may include only engine"]),
    ("test links a layer above the one it tests",
     {"tests/engine/CMakeLists.txt": "pipwick_test(test_engine engine_test.cpp LIBS engine_internals gui)\n"},
     ["tests/engine/CMakeLists.txt: test_engine links gui, but a test of engine may link only engine and the "
      "layers below it (no other layer); drop gui"]),
    ("test links a layer beside the one it tests",
     {"tests/gui/CMakeLists.txt": "pipwick_test(test_gui gui_test.cpp\n  LIBS gui app)\n"},
     ["tests/gui/CMakeLists.txt: test_gui links app, but a test of gui may link only gui and the layers below "
      "it (engine)"]),
    ("test links another layer's internals",
     {"tests/gui/CMakeLists.txt": "pipwick_test(test_gui gui_test.cpp LIBS gui engine_internals)\n"},
     ["tests/gui/CMakeLists.txt: test_gui links engine_internals, which opens engine's private detail/ headers "
      "to gui"]),
    ("test folder that is no layer's",
     {"tests/widgets/widget_test.cpp": '#include "gui/gui.hpp"\n'},
     ["tests/widgets/widget_test.cpp: tests/widgets/ is not a layer's folder; a layer's tests go in "
      "tests/<layer>/, one of: engine, gui, app"]),
    ("test target outside every layer's folder",
     {"tests/CMakeLists.txt": "add_executable(test_loose loose.cpp)\ntarget_link_libraries(test_loose PRIVATE gui)\n"},
     ["tests/CMakeLists.txt: test_loose links gui, but a test outside a layer's folder may link no layer; "
      "move it to tests/gui/"]),
    ("benchmark file not named after a layer",
     {"bench/drawing.cmake": "add_executable(bench_drawing ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)\n"},
     ["bench/drawing.cmake: a benchmark file is named after the layer it measures (bench/<layer>.cmake, "
      "one of: engine, gui, app)"]),
    ("benchmark includes a layer above the one it measures",
     {"bench/engine.cmake": "add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)\n"
                            "target_link_libraries(bench_engine PRIVATE engine)\n"},
     ["bench/gui_bench.cpp:1: a benchmark of engine may include only engine and the layers below it "
      "(no other layer), not gui/gui.hpp; move the case that needs gui to bench/gui.cmake"]),
    ("benchmark links a layer beside the one it measures",
     {"bench/gui.cmake": "add_executable(bench_gui ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)\n"
                         "target_link_libraries(bench_gui PRIVATE gui app)\n"},
     ["bench/gui.cmake: bench_gui links app, but a benchmark of gui may link only gui and the layers below it"]),
    ("layer includes a layer beside it",
     {"src/gui/gui.cpp": '#include "app/app.hpp"\n'},
     ["src/gui/gui.cpp:1: gui may not include app/app.hpp: gui uses only engine"]),
    ("layer includes upwards, closing a cycle",
     {"src/engine/engine.cpp": '#include "gui/gui.hpp"\n'},
     ["src/engine/engine.cpp:1: engine may not include gui/gui.hpp",
      "include cycle: engine -> gui -> engine"]),
    ("layer links a layer it may not use",
     {"src/app/CMakeLists.txt": "pipwick_layer(app SOURCES app.cpp HEADERS app.hpp LAYERS gui engine)\n"},
     ["src/app/CMakeLists.txt: app links gui, but app may link only the layers below it (engine); drop gui, "
      "or add gui to app's Uses in docs/architecture.md"]),
]


def run_checker(root):
    return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_layers_passes(self):
        with tempfile.TemporaryDirectory() as scratch:
            write_tree(pathlib.Path(scratch), CLEAN_TREE)
            result = run_checker(scratch)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")

    def test_each_breach_fails_with_its_own_rule_and_no_other(self):
        for what, files, expected in BREACHES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                write_tree(pathlib.Path(scratch), {**CLEAN_TREE, **files})
                result = run_checker(scratch)
                self.assertEqual(result.returncode, 1, what)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), len(expected), result.stderr)
                for line, start in zip(lines, expected):
                    self.assertTrue(line.startswith("check-layers: " + start), f"{line}\nshould start with\n{start}")

    def test_a_tree_without_the_layer_table_fails(self):
        with tempfile.TemporaryDirectory() as scratch:
            write_tree(pathlib.Path(scratch), {"docs/architecture.md": "# Layers\n\nNone yet.\n"})
            result = run_checker(scratch)
            self.assertEqual(result.returncode, 1)
            self.assertIn("no layer table (| Layer | Folder | Uses |) found", result.stderr)


if __name__ == "__main__":
    unittest.main()
