#!/usr/bin/env python3
"""The folders' order: a file includes only files of its own folder and of lower ones, and no
include chain leads back to the file it starts from.

    core/  <  io/, bridge/  <  engine/  <  api/  <  main/

io/ and bridge/ stand side by side and include neither the other. Inside engine/ the same holds
for its folders: the record and the shared steps at engine/'s top, below the engines' folders
points/, subspace/ and bdd/, which stand side by side, below auto/, which chooses among them.

Usage: layout_test.py TOP, or layout_test.py --self-test to show that planted faults are found."""
import os
import re
import sys

RANK = {"core": 0, "io": 1, "bridge": 1, "engine": 2, "api": 3, "main": 4}
ENGINE_RANK = {"": 0, "points": 1, "subspace": 1, "bdd": 1, "auto": 2}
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


def engine_folder(path):
    """The folder of an engine file below engine/, "" for engine/'s own files."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else ""


def engine_fault(f, p):
    here, there = engine_folder(f), engine_folder(p)
    if here == there:
        return None
    if here not in ENGINE_RANK or there not in ENGINE_RANK:
        return f"{f} includes {p}: engine/{here or there}/ has no place in the engines' order"
    if ENGINE_RANK[there] >= ENGINE_RANK[here]:
        return f"{f} includes {p}, which is not below engine/{here}/" if here else f"{f} includes {p}, an engine's folder"
    return None


def check(top):
    """The faults of the tree at top, one line each."""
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
            elif there == here == "engine" and engine_fault(f, p):
                faults.append(engine_fault(f, p))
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
    return graph, faults


def self_test():
    """Plants one fault of each kind in a small tree and fails unless each is found."""
    import tempfile

    sound = {
        "core/a.h": "",
        "io/r.h": '#include "core/a.h"',
        "engine/record.h": '#include "io/r.h"',
        "engine/bdd/k.h": '#include "engine/record.h"',
        "engine/auto/x.h": '#include "engine/bdd/k.h"',
        "api/s.h": '#include "engine/auto/x.h"',
    }
    planted = {
        "io/up.h": ('#include "engine/record.h"', "which is not below io/"),
        "io/side.h": ('#include "bridge/b.h"', "which is not below io/"),
        "engine/top.h": ('#include "engine/bdd/k.h"', "an engine's folder"),
        "engine/points/p.h": ('#include "engine/bdd/k.h"', "not below engine/points/"),
        "engine/bdd/up.h": ('#include "engine/auto/x.h"', "not below engine/bdd/"),
        "engine/new/n.h": ('#include "engine/record.h"', "no place in the engines' order"),
        "core/c1.h": ('#include "core/c2.h"', "include cycle"),
        "core/c2.h": ('#include "core/c1.h"', "include cycle"),
    }
    with tempfile.TemporaryDirectory() as top:
        for path, text in list(sound.items()) + [(p, t) for p, (t, _) in planted.items()] + [("bridge/b.h", "")]:
            os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
            with open(os.path.join(top, path), "w", encoding="utf-8") as fh:
                fh.write(text + "\n")
        _, faults = check(top)
    missed = [p for p, (_, why) in planted.items() if not any(l.startswith(p) and why in l for l in faults) and "cycle" not in why]
    if not any("include cycle" in l for l in faults):
        missed.append("the cycle core/c1.h -> core/c2.h")
    wrong = [l for l in faults if any(l.startswith(p) for p in sound)]
    for p in missed:
        print("not found:", p)
    for l in wrong:
        print("a sound file reported:", l)
    print(f"{len(planted)} planted faults, {len(missed)} missed, {len(wrong)} sound files reported")
    return 1 if missed or wrong else 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test()
    graph, faults = check(sys.argv[1])
    for line in faults:
        print(line)
    print(f"{len(graph)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
