#!/usr/bin/env python3
"""No file of a layer includes a header of a layer it does not link, and no two units of one layer
include each other, directly or through a chain of units of that layer.

A layer is a top-level folder whose CMakeLists.txt makes a static library (tests/ and bench/ may
include anything); what it may include is its own headers and those of the layers its targets link,
directly or through them, as its CMakeLists.txt says. A unit is x.h with x.cpp in one folder, named
by that path without its ending ("engine/database/pedido_records"); in ui/ the form x.ui belongs to
it too (the form's generated ui_x.h, and the headers of the widgets it promotes).

usage: check_includes.py <source folder> [<allowed loops file>]
The allowed loops file holds the loops that are known, one a line: the units of the loop, separated
by blanks, each a name or a pattern ("nfe_model/nfe_*"); a loop whose every unit one of them names
passes. `#` starts a comment.
"""

import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
PROMOTED = re.compile(r"<header>\s*([^<\s]+)\s*</header>")
STATIC_LIBRARY = re.compile(r"add_library\s*\(\s*(\S+)\s+STATIC\b")
TARGET = re.compile(r"add_(?:library|executable)\s*\(\s*(\S+)")
LINKS = re.compile(r"target_link_libraries\s*\(([^)]*)\)")
NOT_LAYERS = {"tests", "bench"}
SOURCES = (".h", ".cpp")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def without_comments(cmake):
    return re.sub(r"#[^\n]*", "", cmake)


def layers_and_uses(root):
    """Each layer folder with the layer folders it may include (itself among them)."""
    owner = {}  # target -> layer folder
    links = {}  # layer folder -> link words of its targets
    for folder in sorted(os.listdir(root)):
        cmake_file = os.path.join(root, folder, "CMakeLists.txt")
        if folder in NOT_LAYERS or not os.path.isfile(cmake_file):
            continue
        cmake = without_comments(read(cmake_file))
        if not STATIC_LIBRARY.search(cmake):
            continue
        for target in TARGET.findall(cmake):
            owner[target] = folder
        links[folder] = [word for words in LINKS.findall(cmake) for word in words.split()[1:]]
    direct = {folder: {owner[w] for w in words if w in owner} - {folder} for folder, words in links.items()}
    uses = {}
    for folder in direct:
        seen, todo = {folder}, [folder]
        while todo:
            for below in direct[todo.pop()]:
                if below not in seen:
                    seen.add(below)
                    todo.append(below)
        uses[folder] = seen
    return uses


def files_of(root, folder, endings):
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(endings):
                yield os.path.relpath(os.path.join(base, name), root)


def included(root, path):
    """What `path` includes: each as a path from the source folder ("ui/x.h"; a form's generated
    header "ui/ui_x.h", a header without a folder one beside the file), with the line that says so."""
    text = read(os.path.join(root, path))
    form = path.endswith(".ui")
    here = os.path.dirname(path)
    found = []
    for name in (PROMOTED if form else INCLUDE).findall(text):
        line = f"<header>{name}</header>" if form else f'#include "{name}"'
        if "/" not in name and (name.startswith("ui_") or os.path.isfile(os.path.join(root, here, name))):
            name = os.path.join(here, name)
        found.append((name, f"{path}: {line}"))
    return found


def upward_includes(root, uses):
    wrong = []
    for folder, allowed in sorted(uses.items()):
        for path in files_of(root, folder, SOURCES):
            for name, line in included(root, path):
                layer = name.split("/")[0]
                if layer in uses and layer not in allowed:
                    wrong.append(f"{line} (a header of {layer}/, which {folder}/ does not link)")
    return wrong


def unit_of(root, path):
    """a/x.h and a/x.cpp are unit a/x; so are the form a/x.ui and its generated header a/ui_x.h,
    which is no file of the source folder."""
    folder, name = os.path.split(os.path.splitext(path)[0])
    if name.startswith("ui_") and not os.path.isfile(os.path.join(root, path)):
        name = name[3:]
    return f"{folder}/{name}" if folder else name


def unit_graph(root, layer):
    """The units of `layer` (in any of its folders) with the units of the same layer they include."""
    edges = {}  # unit -> {unit it includes: [the includes]}
    for path in files_of(root, layer, SOURCES + (".ui",)):
        unit = unit_of(root, path)
        edges.setdefault(unit, {})
        for name, line in included(root, path):
            other = unit_of(root, name)
            if name.split("/")[0] == layer and other != unit:
                edges[unit].setdefault(other, []).append(line)
    return edges


def loops(edges):
    """The strongly connected groups of more than one unit (Tarjan's), each sorted."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in edges.get(unit, {}):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return sorted(groups)


def allowed_loops(path):
    if not path:
        return []
    entries = []
    for line in read(path).splitlines():
        units = line.split("#", 1)[0].split()
        if units:
            entries.append(units)
    return entries


def within(group, entry):
    return all(any(fnmatch.fnmatchcase(unit, pattern) for pattern in entry) for unit in group)


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: check_includes.py <source folder> [<allowed loops file>]", file=sys.stderr)
        return 2
    root = argv[1]
    allowed = allowed_loops(argv[2] if len(argv) == 3 else None)
    uses = layers_and_uses(root)
    if "ui" not in uses:
        print(f"no layers found under {root}", file=sys.stderr)
        return 2
    failed = False
    for line in upward_includes(root, uses):
        print(line)
        failed = True
    used = set()
    for layer in sorted(uses):
        edges = unit_graph(root, layer)
        for group in loops(edges):
            known = next((i for i, entry in enumerate(allowed) if within(group, entry)), None)
            if known is not None:
                used.add(known)
                print(f"allowed loop of {len(group)} units in {layer}/: {' '.join(group)}")
                continue
            failed = True
            print(f"loop of {len(group)} units in {layer}/: {' '.join(group)}")
            for unit in group:
                for other in group:
                    for include in edges[unit].get(other, []):
                        print(f"  {include}")
    for i, entry in enumerate(allowed):
        if i not in used:
            failed = True
            print(f"allowed loop no longer there, take it off the list: {' '.join(sorted(entry))}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
