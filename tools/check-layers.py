#!/usr/bin/env python3
"""Layer check: the folder-level include graph of the sources has no cycle and follows the
layer table in docs/architecture.md; no layer reaches into another one's detail/ folder; and
each layer's CMake library links only layers the table allows. Exits 1 on any breach."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYOUT_DOC = ROOT / "docs" / "architecture.md"
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".c"}
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
TABLE_ROW = re.compile(r"^\|\s*(\w+)\s*\|\s*([\w/]+)\s*\|([^|]*)\|\s*$")
LAYER_CALL = re.compile(r"pipwick_layer\(\s*(\w+)(.*?)\)", re.DOTALL)
CMAKE_KEYWORDS = {"SOURCES", "HEADERS", "LAYERS", "PUBLIC_LIBS", "PRIVATE_LIBS"}


def read_layer_table():
    """The layers in the order of the table headed "| Layer | Folder | Uses |":
    name -> (folder, set of direct uses)."""
    layers = {}
    in_table = False
    for line in LAYOUT_DOC.read_text().splitlines():
        if re.match(r"^\|\s*Layer\s*\|\s*Folder\s*\|\s*Uses\s*\|", line):
            in_table = True
            continue
        if in_table and not line.startswith("|"):
            break
        row = TABLE_ROW.match(line) if in_table else None
        if row:
            uses = {name.strip() for name in row.group(3).split(",") if name.strip()}
            layers[row.group(1)] = (row.group(2), uses)
    return layers


def table_faults(layers):
    """A layer may only use layers listed before it, so the table itself has no cycle."""
    order = list(layers)
    faults = []
    for position, name in enumerate(order):
        for used in sorted(layers[name][1]):
            if used not in layers:
                faults.append(f"{LAYOUT_DOC.name}: {name} uses {used}, which is not a layer")
            elif order.index(used) >= position:
                faults.append(f"{LAYOUT_DOC.name}: {name} uses {used}, which is not listed above it")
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


def layer_of(path, folders):
    """The layer whose folder holds `path`, or None."""
    for name, folder in folders.items():
        if path.is_relative_to(ROOT / folder):
            return name
    return None


def resolve_include(source, target):
    """The file an include names: beside the including file first, then under src/."""
    for base in (source.parent, ROOT / "src"):
        candidate = (base / target).resolve()
        if candidate.exists():
            return candidate
    return None


def include_edges(layers):
    """(from layer, to layer, where, the included path) for every include across layers."""
    folders = {name: folder for name, (folder, _) in layers.items()}
    edges = []
    for name, folder in folders.items():
        for source in sorted((ROOT / folder).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES:
                continue
            text = source.read_text(errors="replace")
            for match in INCLUDE_LINE.finditer(text):
                included = resolve_include(source, match.group(1))
                to_layer = layer_of(included, folders) if included else None
                if to_layer is None:
                    continue
                line = text.count("\n", 0, match.start()) + 1
                where = f"{source.relative_to(ROOT)}:{line}"
                edges.append((name, to_layer, where, included.relative_to(ROOT / folders[to_layer])))
    return edges


def edge_faults(edges, allowed):
    faults = []
    for from_layer, to_layer, where, inside in edges:
        if from_layer == to_layer:
            continue
        if to_layer not in allowed[from_layer]:
            faults.append(f"{where}: {from_layer} may not include {to_layer} ({to_layer}/{inside})")
        elif inside.parts[0] == "detail":
            faults.append(f"{where}: {to_layer}/{inside} is private to {to_layer}")
    return faults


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


def cmake_faults(layers, allowed):
    """Each pipwick_layer() call links only layers the table lets it use."""
    faults = []
    for cmake_file in sorted((ROOT / "src").glob("*/CMakeLists.txt")):
        for call in LAYER_CALL.finditer(cmake_file.read_text()):
            name, words = call.group(1), call.group(2).split()
            if name not in layers:
                faults.append(f"{cmake_file.relative_to(ROOT)}: layer {name} is not in the table")
                continue
            if "LAYERS" not in words:
                continue
            linked = []
            for word in words[words.index("LAYERS") + 1:]:
                if word in CMAKE_KEYWORDS:
                    break
                linked.append(word)
            for used in linked:
                if used not in allowed[name]:
                    faults.append(f"{cmake_file.relative_to(ROOT)}: {name} links {used}, "
                                  "which the table does not let it use")
    return faults


def main():
    layers = read_layer_table()
    if not layers:
        print(f"check-layers: no layer table found in {LAYOUT_DOC}", file=sys.stderr)
        return 1
    allowed = allowed_layers(layers)
    edges = include_edges(layers)
    faults = table_faults(layers) + edge_faults(edges, allowed) + cmake_faults(layers, allowed)
    cycle = find_cycle(edges)
    if cycle:
        faults.append("include cycle: " + " -> ".join(cycle))
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    if not faults:
        print(f"check-layers: {len(layers)} layers, {len(edges)} includes, no cycle, order kept")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
