#!/usr/bin/env python3
"""The folders' order: a file includes only files of its own folder and of lower ones, and no
include chain leads back to the file it starts from.

    core/  <  io/, bridge/  <  engine/  <  api/  <  main/

io/ and bridge/ stand side by side and include neither the other. Usage: layout_test.py TOP."""
import os
import re
import sys

RANK = {"core": 0, "io": 1, "bridge": 1, "engine": 2, "api": 3, "main": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^">]+)[">]', re.M)
SEARCH = ["", "core/include", "api/include"]  # the include directories of the build


def layer_files(top):
    for folder in RANK:
        for dirpath, _, names in os.walk(os.path.join(top, folder)):
            for name in names:
                if name.endswith((".h", ".hpp", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, name), top)


def resolve(top, inc):
    for d in SEARCH:
        path = os.path.normpath(os.path.join(d, inc))
        if os.path.isfile(os.path.join(top, path)):
            return path
    return None  # a system or library header


def main():
    top = sys.argv[1]
    faults = []
    graph = {}
    for f in layer_files(top):
        with open(os.path.join(top, f), encoding="utf-8") as fh:
            incs = [p for p in (resolve(top, i) for i in INCLUDE.findall(fh.read())) if p]
        graph[f] = incs
        here = f.split("/")[0]
        for p in incs:
            there = p.split("/")[0]
            if there not in RANK:
                faults.append(f"{f} includes {p}, outside the library's folders")
            elif there != here and RANK[there] >= RANK[here]:
                faults.append(f"{f} includes {p}, which is not below {here}/")
    # A cycle of includes: a depth-first search that meets a file still on its path.
    state = {}

    def visit(f, path):
        state[f] = "open"
        for p in graph.get(f, []):
            if state.get(p) == "open":
                faults.append("include cycle: " + " -> ".join(path[path.index(p):] + [p]))
            elif p not in state:
                visit(p, path + [p])
        state[f] = "done"

    for f in sorted(graph):
        if f not in state:
            visit(f, [f])
    for line in faults:
        print(line)
    print(f"{len(graph)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
