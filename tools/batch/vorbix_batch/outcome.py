"""What a run of vorbix or vorbix-check came to: read from its --stats JSON when it wrote one,
otherwise from its report lines and exit status; and what GNU time measured of it."""
import hashlib
import json
import os
import re

FINISHED, NOT_FINISHED, FAULT = "finished", "not finished", "fault"
# Signals that mean someone stopped the run, so that it is no answer for the problem.
STOP_SIGNALS = ("SIGINT", "SIGTERM", "SIGHUP")


def read_stats(path):
    """The JSON object at path, or None when there is none (or it is not whole)."""
    if not os.path.isfile(path):
        return None
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    return data if isinstance(data, dict) else None


def last_line(*texts):
    for text in texts:
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        if lines:
            return lines[-1]
    return ""


def number_after(prefix, text, kind):
    match = re.search(r"^" + re.escape(prefix) + r"\s*(-?[0-9.]+)", text, re.M)
    return kind(match.group(1)) if match else None


def signal_message(status):
    return "killed by signal %d" % (status - 128)


def vorbix_outcome(status, out, err, stats_path):
    """The verdict, the counters, the report's CPU figure and a message for a fault."""
    stats = read_stats(stats_path)
    if stats is not None:
        keys = ("verdict", "stopped_by", "exit_status", "removable_points", "unremovable_points",
                "targets_total", "targets_done", "solver_calls", "cpu_time", "process_cpu_time",
                "wall_time", "peak_memory_mb", "message")
        result = {k: stats.get(k) for k in keys}
        result["stats"] = "json"
        return result
    verdict_line = last_line(out)
    if status == 0 and verdict_line == "successful termination":
        verdict, message = FINISHED, None
    elif status == 1 and verdict_line == "not finished":
        verdict, message = NOT_FINISHED, None
    else:
        verdict = FAULT
        message = signal_message(status) if status > 128 else last_line(err, out) or "exit status %d" % status
    return {"verdict": verdict, "stopped_by": None, "exit_status": status,
            "removable_points": number_after("#removable boundary points", out, int),
            "unremovable_points": number_after("#unremovable boundary points", out, int),
            "cpu_time": number_after("total time is", out, float),
            "message": message, "stats": "report"}


def check_outcome(status, out, err, stats_path):
    """vorbix-check's verdict: "verified", "failed" (with the failure line) or "error"."""
    stats = read_stats(stats_path)
    if stats is not None:
        return {"verdict": stats.get("verdict"), "failed_property": stats.get("failed_property"),
                "message": stats.get("message"), "stats": "json"}
    if status == 0 and last_line(out) == "verified":
        return {"verdict": "verified", "message": None, "stats": "report"}
    if status == 1:
        return {"verdict": "failed", "message": last_line(out, err), "stats": "report"}
    message = signal_message(status) if status > 128 else last_line(err, out) or "exit status %d" % status
    return {"verdict": "error", "message": message, "stats": "report"}


def measured(time_file):
    """Wall seconds, CPU seconds (user and system) and peak memory in MB of a run, from the
    last line of GNU time's output (format "%e %U %S %M"); None where it is missing."""
    try:
        with open(time_file) as f:
            fields = last_line(f.read()).split()
        wall, user, system, rss_kb = (float(x) for x in fields)
    except (OSError, ValueError):
        return {"wall_s": None, "cpu_s": None, "memory_mb": None}
    return {"wall_s": wall, "cpu_s": round(user + system, 3), "memory_mb": round(rss_kb / 1024, 1)}


def solution(path):
    """The clause count of a solution file's header and the file's SHA-256, or None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    header = re.match(rb"p cnf\s+\d+\s+(\d+)", data)
    return {"clauses": int(header.group(1)) if header else None, "sha256": hashlib.sha256(data).hexdigest()}
