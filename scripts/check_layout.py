#!/usr/bin/env python3
"""Checks the folder rule of the README's Layout tables against the includes of the sources.

Each table lists the folders of one source tree, lowest first, and what each may include: "the above"
(every folder listed before it), "the core" (sdk-core/src), or named folders. A file may include its
own folder and what its row allows; a folder missing from its table, an include the row does not
allow, and an include cycle (between folders, or between files of one folder) each fail the check.

    python3 scripts/check_layout.py [repository root]
"""
import os
import re
import sys

TREE = re.compile(r"Folders of `([^`]+)`")
ROW = re.compile(r"^\|\s*`([^`]*)`[^|]*\|[^|]*\|(.*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Where a quoted include that is not in the file's own tree is looked up, and the name a row gives it.
LIBRARIES = {"sdk-core/src": "the core", "p12/src": "p12/"}


def read_tables(readme, faults):
    """{tree: [(folder, allowed)]} in the order of the README; allowed is a set of folder names. A row
    that names a folder not above it is a fault: the order is what keeps the folders free of cycles."""
    tables, tree = {}, None
    for line in open(readme, encoding="utf-8"):
        if m := TREE.search(line):
            tree = m.group(1).rstrip("/")
            tables[tree] = []
        elif tree and (m := ROW.match(line)):
            folder, may = m.group(1).strip("/").lstrip("."), m.group(2)
            rows = tables[tree]
            allowed = {f for f, _ in rows} if "the above" in may else set()
            named = {n.strip("/") for n in re.findall(r"`([^`]+)`", may)}
            above = {f for f, _ in rows} | {lib.strip("/") for lib in LIBRARIES.values()}
            faults += [f"README: the row of `{folder}/` names `{n}/`, which is not above it" for n in named - above]
            allowed |= named
            if "the core" in may:
                allowed.add("the core")
            rows.append((folder, allowed))
    return tables


def sources(root):
    for base, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".hpp", ".cpp", ".h")):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root), open(path, encoding="utf-8").read()


def cycle(graph):
    """One cycle of the graph {node: {node}} as a list, or None."""
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state and (found := visit(m)):
                return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(graph):
        if n not in state and (found := visit(n)):
            return found
    return None


def check_tree(repo, tree, rows):
    faults, root = [], os.path.join(repo, tree)
    allowed = dict(rows)
    folders, files = {}, {}
    for path, text in sources(root):
        here = os.path.dirname(path)
        if here not in allowed:
            faults.append(f"{tree}/{path}: its folder `{here or '.'}/` is not in the README's Layout table")
            continue
        for inc in INCLUDE.findall(text):
            if os.path.exists(os.path.join(root, inc)):
                there = os.path.dirname(inc)
                files.setdefault(path, set()).add(inc)
                if there != here:
                    folders.setdefault(here, set()).add(there)
                    if there not in allowed[here]:
                        faults.append(f"{tree}/{path} includes {inc}: `{here}/` may not include `{there}/`")
                continue
            lib = next((lib for lib in LIBRARIES if os.path.exists(os.path.join(repo, lib, inc))), None)
            if lib is None:
                faults.append(f"{tree}/{path} includes {inc}, which is in none of the trees")
            elif lib != tree and LIBRARIES[lib].strip("/") not in allowed[here]:
                faults.append(f"{tree}/{path} includes {inc}: `{here}/` may not include {LIBRARIES[lib]}")
    for graph, what in ((folders, "folders"), (files, "files")):
        if found := cycle(graph):
            faults.append(f"{tree}: include cycle between {what}: " + " -> ".join(f or "." for f in found))
    return faults


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = []
    tables = read_tables(os.path.join(repo, "README.md"), faults)
    if not tables:
        print("check_layout: the README has no Layout table", file=sys.stderr)
        return 1
    faults += [f for tree, rows in tables.items() for f in check_tree(repo, tree, rows)]
    for f in faults:
        print(f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
