"""Reads a batch manifest, a TOML or JSON file, and expands it into one job description per
problem and engine.

Keys (paths are relative to the manifest's folder):
  circuits  list of .bench netlists or AIGER files (.aag, .aig), unrolled by vorbix-gen
  problems  list of problem roots (ROOT.cnf, ROOT.txt, ROOT.clauses), copied into their jobs
  frames    frame counts for every circuit (default [1])
  targets   a selection, or a list of selections, of the latches whose reset clauses are the
            targets; each gives one job per circuit and frame count:
              "all"                    every latch with a reset value (the default)
              "each"                   one job per latch with a reset value
              [I, J, ...]              the listed latches (0-based, in file order)
              {count = N, seed = S}    N latches drawn with seed S (default 1)
  engines   vorbix engines (default ["points"]); each gives its own job
  limits    {e = N, t = SECONDS}: vorbix's solution-size and CPU-time limits (0 or absent:
            no limit)
"""
import json
import os
import re
import tomllib

from vorbix_batch.batchdir import BatchError

KEYS = ("circuits", "problems", "frames", "targets", "engines", "limits")
ENGINE_NAME = re.compile(r"[a-z][a-z0-9_-]*\Z")
DEFAULT_ENGINE = "points"


class ManifestError(BatchError):
    pass


def load(path):
    """The manifest's top-level table; TOML or JSON by the file name's ending."""
    try:
        if path.endswith(".toml"):
            with open(path, "rb") as f:
                data = tomllib.load(f)
        elif path.endswith(".json"):
            with open(path) as f:
                data = json.load(f)
        else:
            raise ManifestError("%s: a manifest's name ends in .toml or .json" % path)
    except (OSError, tomllib.TOMLDecodeError, json.JSONDecodeError) as e:
        raise ManifestError("%s: %s" % (path, e))
    if not isinstance(data, dict):
        raise ManifestError("%s: the manifest is no table of keys" % path)
    return data


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def string_list(data, key):
    value = data.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) and v for v in value):
        raise ManifestError("%s: a list of file names is expected" % key)
    return value


def frame_list(data):
    value = data.get("frames", [1])
    if is_int(value):
        value = [value]
    if not isinstance(value, list) or not value or not all(is_int(k) and k >= 1 for k in value):
        raise ManifestError("frames: a frame count of 1 or more, or a list of them, is expected")
    return value


def selection(value):
    """One target selection in the form the plan uses: {"all": True}, {"each": True},
    {"latches": [...]} or {"count": N, "seed": S}."""
    if value in ("all", "each"):
        return {value: True}
    if isinstance(value, list) and value and all(is_int(v) and v >= 0 for v in value):
        if len(set(value)) != len(value):
            raise ManifestError("targets: latch %s is listed twice" % value)
        return {"latches": value}
    if isinstance(value, dict):
        unknown = set(value) - {"count", "seed"}
        count, seed = value.get("count"), value.get("seed", 1)
        if unknown or not is_int(count) or count < 0 or not is_int(seed) or seed < 0:
            raise ManifestError("targets: {count = N, seed = S} with N, S of 0 or more is expected, not %s" % value)
        return {"count": count, "seed": seed}
    raise ManifestError("targets: \"all\", \"each\", a list of latch numbers or {count = N, seed = S} "
                        "is expected, not %s" % json.dumps(value))


def selection_list(data):
    value = data.get("targets", "all")
    if isinstance(value, list) and value and not all(is_int(v) for v in value):
        return [selection(v) for v in value]
    return [selection(value)]


def engine_list(data):
    value = data.get("engines", [DEFAULT_ENGINE])
    if not isinstance(value, list) or not value or not all(isinstance(v, str) and ENGINE_NAME.match(v) for v in value):
        raise ManifestError("engines: a list of engine names (such as \"points\") is expected")
    if len(set(value)) != len(value):
        raise ManifestError("engines: an engine is listed twice")
    return value


def limits(data):
    """{"e": N or None, "t": seconds or None}; 0 stands for no limit."""
    value = data.get("limits", {})
    if not isinstance(value, dict) or set(value) - {"e", "t"}:
        raise ManifestError("limits: a table with e (solution clauses) and t (CPU seconds) is expected")
    e, t = value.get("e", 0), value.get("t", 0)
    if not is_int(e) or e < 0:
        raise ManifestError("limits: e is a whole number of clauses, 0 or more")
    if not (is_int(t) or isinstance(t, float)) or not t >= 0 or t > 1e7:
        raise ManifestError("limits: t is a number of seconds, 0 or more")
    return {"e": e or None, "t": t or None}


def expand(path):
    """The jobs of the manifest at path, before the latch selections "each" are expanded: a
    list of {"source": {...}, "engine": NAME, "limits": {...}}, with absolute paths."""
    data = load(path)
    unknown = sorted(set(data) - set(KEYS))
    if unknown:
        raise ManifestError("%s: unknown key %s (known: %s)" % (path, unknown[0], ", ".join(KEYS)))
    base = os.path.dirname(os.path.abspath(path))
    circuits, problems = string_list(data, "circuits"), string_list(data, "problems")
    if not circuits and not problems:
        raise ManifestError("%s: no circuits and no problems" % path)
    frames, selections, engines, lim = frame_list(data), selection_list(data), engine_list(data), limits(data)
    jobs = []
    for name in circuits:
        circuit = os.path.join(base, name)
        if not os.path.isfile(circuit):
            raise ManifestError("circuits: cannot find %s" % circuit)
        if not circuit.endswith((".bench", ".aag", ".aig")):
            raise ManifestError("circuits: %s is no .bench, .aag or .aig file" % circuit)
        for k in frames:
            for sel in selections:
                for engine in engines:
                    jobs.append({"source": {"circuit": circuit, "frames": k, "targets": sel},
                                 "engine": engine, "limits": lim})
    for name in problems:
        root = os.path.join(base, name)
        for suffix in (".cnf", ".txt", ".clauses"):
            if not os.path.isfile(root + suffix):
                raise ManifestError("problems: cannot find %s%s" % (root, suffix))
        for engine in engines:
            jobs.append({"source": {"problem": root}, "engine": engine, "limits": lim})
    return jobs
