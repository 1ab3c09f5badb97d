#!/usr/bin/env python3
"""Layer check: the folder-level include graph of the sources has no cycle and follows the
layer table in docs/architecture.md; no layer reaches into another one's private headers (those
in its sub-folders: detail/ and its parts'), nor into its inspection/ headers, which are for
tests and benchmarks; each layer's CMake targets link only layers the table allows; each test
and benchmark includes and links only the layer it tests and the layers below it; every folder
inside a layer is a part that docs/architecture.md lists, and a part includes only the parts
its row there lets it use. Exits 1 on any breach, with one line per breach that names the rule
and the way to mend it.

Usage: check-layers.py [ROOT]   (ROOT: the repository to check; this script's own by default)"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".c"}
INCLUDE_LINE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
CMAKE_COMMENT = re.compile(r"(^|\s)#.*$", re.MULTILINE)
CMAKE_CALL = re.compile(r"\b(pipwick_layer|pipwick_test|add_executable|target_link_libraries)\s*\(([^()]*)\)")
LAYER_KEYWORDS = {"SOURCES", "HEADERS", "LAYERS", "PUBLIC_LIBS", "PRIVATE_LIBS"}
LINK_SCOPES = {"PRIVATE", "PUBLIC", "INTERFACE"}
INTERNALS = "_internals"
INSPECTION = "_inspection"
# Special folders inside a layer, which are no parts: private headers, and what tests and benchmarks
# of the layer and of the layers above may ask of it (its <layer>_inspection target).
DETAIL, INSPECTED = "detail", "inspection"
DOC_NAME = "docs/architecture.md"
# tests/<layer>/ holds that layer's tests. Besides those: the whole program's tests, which may use
# the game's top layer, and the helpers that tests of any layer include (checked in each includer).
WHOLE_GAME_TESTS = {"e2e": "app"}
SHARED_TEST_HELPERS = "support"


class Repository:
    """The layer table of one repository and where its layers, tests and benchmarks live."""

    def __init__(self, root):
        self.root = root
        self.layers = read_layer_table(root / DOC_NAME)
        self.folders = {name: root / folder for name, (folder, _) in self.layers.items()}
        self.allowed = allowed_layers(self.layers)

    def rel(self, path):
        return path.relative_to(self.root)

    def layer_of(self, path):
        """The layer whose folder holds `path`, or None."""
        for name, folder in self.folders.items():
            if path.is_relative_to(folder):
                return name
        return None

    def below(self, layer):
        """The layers `layer` may use, for messages: "engine, core", or "no other layer"."""
        reach = [name for name in self.layers if name in self.allowed[layer]]
        return ", ".join(reach) if reach else "no other layer"


def table_rows(doc, *heading):
    """The cells of each row of the tables whose heading starts with these cells ("| Layer | Folder |"),
    in order; without the heading and the line under it."""
    rows = []
    in_table = False
    starts = "^" + "".join(rf"\|\s*{cell}\s*" for cell in heading) + r"\|"
    for line in doc.read_text().splitlines() if doc.exists() else []:
        if re.match(starts, line):
            in_table = True
            continue
        in_table = in_table and line.startswith("|")
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if in_table else []
        if cells and not set(cells[0]) <= set("-: "):
            rows.append(cells)
    return rows


def read_layer_table(doc):
    """The layers in the order of the table headed "| Layer | Folder | Uses |":
    name -> (folder, set of direct uses)."""
    layers = {}
    for cells in table_rows(doc, "Layer", "Folder"):
        if len(cells) == 3 and re.fullmatch(r"\w+", cells[0]) and re.fullmatch(r"[\w/]+", cells[1]):
            layers[cells[0]] = (cells[1], {name.strip() for name in cells[2].split(",") if name.strip()})
    return layers


def read_parts(doc):
    """The parts of the larger layers, from the tables headed "| Part | Folder | Uses |", in their
    order: folder -> (name, set of the parts of its layer that it uses directly)."""
    parts = {}
    for cells in table_rows(doc, "Part", "Folder", "Uses"):
        if len(cells) > 2:
            uses = {name.strip() for name in cells[2].split(",") if name.strip()}
            parts[cells[1].strip("`").rstrip("/")] = (cells[0], uses)
    return parts


def part_faults(repo):
    """Every folder inside a layer (but detail/ and inspection/) is one of its parts, and every
    part listed is a folder there, so that the page says where each part lives; and a part includes
    only the parts of its layer that its row lets it use, which are listed above it."""
    listed = read_parts(repo.root / DOC_NAME)
    faults = part_table_faults(listed)
    for folder, (name, _) in listed.items():
        faults += part_include_faults(repo, listed, folder, name)
    for name, folder in repo.folders.items():
        if not folder.is_dir():
            continue
        for inner in sorted(path for path in folder.iterdir() if path.is_dir() and path.name not in (DETAIL, INSPECTED)):
            where = repo.rel(inner).as_posix()
            if source_files(inner) and where not in listed:
                faults.append(f"{where}/: a folder of {name} that is not among its parts in {DOC_NAME}; add its "
                              "row to the table of parts (| Part | Folder | Uses |), or move its files into a part")
    for where in sorted(listed):
        if not (repo.root / where).is_dir():
            faults.append(f"{DOC_NAME}: the part in {where}/ has no folder; mend the table of parts, or make the folder")
    return faults


def part_table_faults(parts):
    """A part may only use parts listed before it in its table, so the parts have no cycle."""
    by_name = {}
    for folder, (name, _) in parts.items():
        by_name[(str(pathlib.PurePosixPath(folder).parent), name)] = folder
    order = list(parts)
    faults = []
    for folder, (name, uses) in parts.items():
        layer = str(pathlib.PurePosixPath(folder).parent)
        for used in sorted(uses):
            used_folder = by_name.get((layer, used))
            if used_folder is None:
                faults.append(f"{DOC_NAME}: the part {name} uses {used}, which is not a part of {layer}: add its row "
                              f"to the table of parts, or take it out of {name}'s Uses")
            elif order.index(used_folder) >= order.index(folder):
                faults.append(f"{DOC_NAME}: the part {name} uses {used}, which is not listed above it: a part uses "
                              f"only rows above its own, so move {used}'s row up")
    return faults


def part_reach(parts, folder):
    """The folders of the parts that the part in `folder` may include: its uses and theirs in turn."""
    layer = str(pathlib.PurePosixPath(folder).parent)
    folders = {name: path for path, (name, _) in parts.items() if str(pathlib.PurePosixPath(path).parent) == layer}
    reach, pending = set(), [folder]
    while pending:
        for used in parts[pending.pop()][1]:
            if used in folders and folders[used] not in reach:
                reach.add(folders[used])
                pending.append(folders[used])
    return reach


def part_include_faults(repo, parts, folder, name):
    """The includes of one part's sources that land in another part it may not use."""
    faults = []
    reach = part_reach(parts, folder)
    home = repo.root / folder
    for source in source_files(home) if home.is_dir() else []:
        for where, included in includes_of(repo, source):
            other = next((path for path in parts if path != folder and included.is_relative_to(repo.root / path)), None)
            if other is not None and other not in reach:
                allowed = "only " + ", ".join(sorted(parts[path][0] for path in reach)) if reach else "no other part"
                faults.append(f"{where}: the part {name} may not include {repo.rel(included).as_posix()}: {name} uses "
                              f"{allowed} (the table of parts in {DOC_NAME}); hand it what it needs from "
                              f"{parts[other][0]} when it is made, or move that down to a part it uses")
    return faults


def table_faults(layers):
    """A layer may only use layers listed before it, so the table itself has no cycle."""
    order = list(layers)
    faults = []
    for position, name in enumerate(order):
        for used in sorted(layers[name][1]):
            if used not in layers:
                faults.append(f"{DOC_NAME}: {name} uses {used}, which is not a layer: "
                              f"add a row for {used}, or take it out of {name}'s Uses")
            elif order.index(used) >= position:
                faults.append(f"{DOC_NAME}: {name} uses {used}, which is not listed above it: "
                              f"a layer uses only rows above its own, so move {used}'s row up")
    return faults


def allowed_layers(layers):
    """Each layer's direct uses and everything those use in turn."""
    allowed = {}
    for name in layers:  # table order: every used layer is already done
        reach = set()
        for used in layers[name][1]:
            reach |= {used} | allowed.get(used, set())
        allowed[name] = reach
    return allowed


# --- Includes ---------------------------------------------------------------------------------


def resolve_include(repo, source, target):
    """The file an include names: beside the including file first, then under src/ and tests/."""
    for base in (source.parent, repo.root / "src", repo.root / "tests"):
        candidate = (base / target).resolve()
        if candidate.exists():
            return candidate
    return None


def includes_of(repo, source):
    """(where, the included file) for every include of `source` that names a file of the tree."""
    text = source.read_text(errors="replace")
    found = []
    for match in INCLUDE_LINE.finditer(text):
        included = resolve_include(repo, source, match.group(1))
        if included:
            line = text.count("\n", 0, match.start()) + 1
            found.append((f"{repo.rel(source)}:{line}", included))
    return found


def source_files(folder):
    return [path for path in sorted(folder.rglob("*")) if path.suffix in SOURCE_SUFFIXES]


def include_edges(repo):
    """(from layer, to layer, where, the included path inside its layer) for every include of a
    layer's sources that lands in a layer."""
    edges = []
    for name, folder in repo.folders.items():
        for source in source_files(folder):
            for where, included in includes_of(repo, source):
                to_layer = repo.layer_of(included)
                if to_layer:
                    edges.append((name, to_layer, where, included.relative_to(repo.folders[to_layer])))
    return edges


def edge_faults(repo, edges):
    faults = []
    for from_layer, to_layer, where, inside in edges:
        fault = include_fault(repo, from_layer, "layer", to_layer, inside)
        if fault:
            faults.append(f"{where}: {fault}")
    return faults


def include_fault(repo, owner, kind, layer, inside):
    """What is wrong with `owner`'s {kind} including `layer`/`inside`, and how to mend it; None when nothing is."""
    if layer == owner:
        return None
    if layer not in repo.allowed[owner]:
        if kind == "layer":
            return (f"{owner} may not include {layer}/{inside}: {owner} uses only {repo.below(owner)} ({DOC_NAME}); "
                    f"move what it needs down to one of those, or have {layer} hand it in from above (as the app "
                    "registers the back scene)")
        return (f"a {kind} of {owner} may include only {owner} and the layers below it ({repo.below(owner)}), not "
                f"{layer}/{inside}; move the case that needs {layer} to {kind_home(kind, layer)}, or give the {kind} "
                "a stand-in of its own")
    if len(inside.parts) > 1 and inside.parts[0] == INSPECTED:
        if kind != "layer":
            return None
        return (f"{owner} may not include {layer}/{inside}: it is for tests and benchmarks, what they may ask "
                f"of {layer} and the game never does; make what {owner} needs public in {layer}")
    if len(inside.parts) > 1:
        return (f"{layer}/{inside} is private to {layer} (a header of its {inside.parts[0]}/ folder), for its own "
                f"sources, tests and benchmarks; include a public header of {layer}, or make the header public there")
    return None


def find_cycle(edges):
    """One cycle of the folder-level include graph as a list of layers, or None."""
    graph = {}
    for from_layer, to_layer, _, _ in edges:
        if from_layer != to_layer:
            graph.setdefault(from_layer, set()).add(to_layer)
    done, path = set(), []

    def visit(node):
        if node in path:
            return path[path.index(node):] + [node]
        if node in done:
            return None
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            cycle = visit(nxt)
            if cycle:
                return cycle
        path.pop()
        done.add(node)
        return None

    for start in sorted(graph):
        cycle = visit(start)
        if cycle:
            return cycle
    return None


def reached_layer_includes(repo, source, checked):
    """(where, layer, path inside it, via) for every include of a layer that `source` makes, itself
    or through the test and benchmark headers it includes that are not `checked` on their own
    (`via`: the first such header, or None)."""
    reached, seen = [], {source}
    pending = [(source, None)]
    while pending:
        current, via = pending.pop()
        for where, included in includes_of(repo, current):
            layer = repo.layer_of(included)
            if layer:
                reached.append((where, layer, included.relative_to(repo.folders[layer]), via))
            elif included not in seen and included not in checked:
                seen.add(included)
                pending.append((included, via or repo.rel(included)))
    return reached


def test_include_faults(repo, owner, sources, kind):
    """The includes of a test's or benchmark's sources stay within `owner` and the layers below it."""
    faults = {}  # a shared header's fault once, in the order found
    for source in sources:
        for where, layer, inside, via in reached_layer_includes(repo, source, set(sources)):
            through = f" (reached from {repo.rel(source)} through {via})" if via else ""
            fault = include_fault(repo, owner, kind, layer, inside)
            if fault:
                faults.setdefault(f"{where}{through}: {fault}")
    return list(faults)


def kind_home(kind, layer):
    return f"tests/{layer}/" if kind == "test" else f"bench/{layer}.cmake"


# --- CMake ------------------------------------------------------------------------------------


def cmake_calls(cmake_file):
    """(command, its arguments) for the calls that define or link targets, comments dropped."""
    text = CMAKE_COMMENT.sub("", cmake_file.read_text())
    return [(call.group(1), call.group(2).split()) for call in CMAKE_CALL.finditer(text)]


def words_after(words, keyword, stops):
    if keyword not in words:
        return []
    taken = []
    for word in words[words.index(keyword) + 1:]:
        if word in stops:
            break
        taken.append(word)
    return taken


def cmake_targets(cmake_file):
    """name -> {"sources": [...], "libs": [...]} for the targets a CMake file defines or links."""
    targets = {}
    for command, words in cmake_calls(cmake_file):
        if not words:
            continue
        target = targets.setdefault(words[0], {"sources": [], "libs": []})
        if command == "pipwick_layer":
            target["libs"] += words_after(words, "LAYERS", LAYER_KEYWORDS)
            for keyword in ("PUBLIC_LIBS", "PRIVATE_LIBS"):
                target["libs"] += words_after(words, keyword, LAYER_KEYWORDS)
        elif command == "pipwick_test":
            target["libs"] += words_after(words, "LIBS", set())
            target["sources"] += words[1:words.index("LIBS")] if "LIBS" in words else words[1:]
        elif command == "add_executable":
            target["sources"] += words[1:]
        else:
            target["libs"] += [word for word in words[1:] if word not in LINK_SCOPES]
    return targets


def linked_layer(repo, lib):
    """(layer, which of its targets: "" the library, INTERNALS or INSPECTION) for a library that is a
    layer's, else None."""
    if lib in repo.layers:
        return lib, ""
    for suffix in (INTERNALS, INSPECTION):
        if lib.endswith(suffix) and lib[: -len(suffix)] in repo.layers:
            return lib[: -len(suffix)], suffix
    return None


def link_faults(repo, cmake_file, owner, kind):
    """Every target of `cmake_file` links only `owner`, its own internals, and the layers below it."""
    faults = []
    where = repo.rel(cmake_file)
    for name, target in cmake_targets(cmake_file).items():
        for lib in target["libs"]:
            linked = linked_layer(repo, lib)
            if linked and linked[0] != owner:
                fault = link_fault(repo, owner, kind, lib, *linked)
                if fault:
                    faults.append(f"{where}: {name} links {lib}, {fault}")
    return faults


def link_fault(repo, owner, kind, lib, layer, which):
    """What is wrong with `owner`'s {kind} linking `layer`, and how to mend it; None when nothing is."""
    if which == INSPECTION and kind == "layer":
        return (f"but {lib} is for tests and benchmarks: what they may ask of {layer} and the game never does; "
                f"drop it, or make what {owner} needs public in {layer}")
    if owner is None:
        return f"but a {kind} outside a layer's folder may link no layer; move it to {kind_home(kind, layer)}"
    if layer not in repo.allowed[owner]:
        if kind == "layer":
            return (f"but {owner} may link only the layers below it ({repo.below(owner)}); drop {lib}, or add "
                    f"{layer} to {owner}'s Uses in {DOC_NAME} if it belongs below {owner}")
        return (f"but a {kind} of {owner} may link only {owner} and the layers below it ({repo.below(owner)}); "
                f"drop {lib}, and move the case that needs {layer} to {kind_home(kind, layer)} or give the {kind} "
                "a stand-in of its own")
    if which == INTERNALS:
        return (f"which opens {layer}'s private detail/ headers to {owner}; only {layer}'s own sources, tests "
                f"and benchmarks may see them, so link {layer} instead")
    return None


def layer_cmake_faults(repo):
    """The CMake files in the layers' folders: each layer's own library and programs."""
    faults = []
    for name, folder in repo.folders.items():
        cmake_file = folder / "CMakeLists.txt"
        if cmake_file.exists():
            faults += link_faults(repo, cmake_file, name, "layer")
    for cmake_file in sorted((repo.root / "src").glob("*/CMakeLists.txt")):
        for command, words in cmake_calls(cmake_file):
            if command == "pipwick_layer" and words and words[0] not in repo.layers:
                faults.append(f"{repo.rel(cmake_file)}: layer {words[0]} is not in the table of {DOC_NAME}; "
                              "add its row where it belongs, below every layer it uses")
    return faults


# --- Tests and benchmarks ---------------------------------------------------------------------


def test_faults(repo):
    """tests/<layer>/ tests that layer: its sources and its CMake targets stay within it and below."""
    tests = repo.root / "tests"
    if not tests.is_dir():
        return []
    faults = link_faults(repo, tests / "CMakeLists.txt", None, "test") if (tests / "CMakeLists.txt").exists() else []
    for folder in sorted(path for path in tests.iterdir() if path.is_dir()):
        owner = folder.name if folder.name in repo.layers else WHOLE_GAME_TESTS.get(folder.name)
        owner = owner if owner in repo.layers else None
        if folder.name == SHARED_TEST_HELPERS:
            continue  # checked in the tests that include them
        sources = source_files(folder)
        cmake_file = folder / "CMakeLists.txt"
        if owner is None:
            if sources:
                faults.append(f"{repo.rel(sources[0])}: tests/{folder.name}/ is not a layer's folder; a layer's "
                              f"tests go in tests/<layer>/, one of: {', '.join(repo.layers)}")
            if cmake_file.exists():
                faults += link_faults(repo, cmake_file, None, "test")
            continue
        faults += test_include_faults(repo, owner, sources, "test")
        if cmake_file.exists():
            faults += link_faults(repo, cmake_file, owner, "test")
    return faults


def bench_faults(repo):
    """bench/<layer>.cmake measures that layer: its programs' sources and libraries stay within it."""
    bench = repo.root / "bench"
    if not bench.is_dir():
        return []
    faults = []
    for cmake_file in sorted(bench.glob("*.cmake")):
        owner = cmake_file.stem
        if owner not in repo.layers:
            faults.append(f"{repo.rel(cmake_file)}: a benchmark file is named after the layer it measures "
                          f"(bench/<layer>.cmake, one of: {', '.join(repo.layers)}); rename it, or move its "
                          "benchmarks into the file of their layer")
            continue
        sources = set()
        for target in cmake_targets(cmake_file).values():
            for source in target["sources"]:
                path = bench / source.replace("${CMAKE_CURRENT_LIST_DIR}/", "")
                if path.suffix in SOURCE_SUFFIXES and path.exists():
                    sources.add(path)
        faults += test_include_faults(repo, owner, sorted(sources), "benchmark")
        faults += link_faults(repo, cmake_file, owner, "benchmark")
    return faults


def main(argv):
    root = pathlib.Path(argv[1]).resolve() if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    repo = Repository(root)
    if not repo.layers:
        print(f"check-layers: no layer table (| Layer | Folder | Uses |) found in {root / DOC_NAME}", file=sys.stderr)
        return 1
    edges = include_edges(repo)
    faults = table_faults(repo.layers) + edge_faults(repo, edges) + layer_cmake_faults(repo)
    faults += part_faults(repo) + test_faults(repo) + bench_faults(repo)
    cycle = find_cycle(edges)
    if cycle:
        faults.append("include cycle: " + " -> ".join(cycle) + f"; the table of {DOC_NAME} says which way "
                      "each layer may point, so one of these includes must go")
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    if not faults:
        print(f"check-layers: {len(repo.layers)} layers, {len(edges)} includes, no cycle, order kept; "
              "tests and benchmarks stay within their layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
