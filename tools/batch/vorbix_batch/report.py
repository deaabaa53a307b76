"""`report`: one row per job from the jobs' result.json files, printed as a Markdown table and
written as CSV; the plots are drawn by plot.py."""
import csv
import os
import sys

from vorbix_batch.batchdir import RESULT, read_json

COLUMNS = ("job", "problem", "engine", "e", "t", "verdict", "stopped_by", "exit_status", "cpu_s", "report_cpu_s",
           "wall_s", "memory_mb", "removable", "unremovable", "solution_clauses", "targets_total", "targets_done",
           "solver_calls", "check", "check_message", "solution_sha256", "host", "stats")
TABLE = (("job", "job"), ("engine", "engine"), ("verdict", "verdict"), ("cpu s", "cpu_s"), ("wall s", "wall_s"),
         ("MB", "memory_mb"), ("removable", "removable"), ("unremovable", "unremovable"),
         ("solution", "solution_clauses"), ("check", "check"))
NO_RESULT = "no result"


def first(*values):
    """The first value that is not None (the JSON's figure before the measured one)."""
    return next((v for v in values if v is not None), None)


def row(name, result):
    """The report's row of a job from its result (None: the job has none yet)."""
    if result is None:
        return dict({c: None for c in COLUMNS}, job=name, verdict=NO_RESULT)
    run, check, sol = result["vorbix"], result["check"], result["solution"] or {}
    return {"job": name, "problem": result["problem"], "engine": result["engine"],
            "e": result["limits"]["e"], "t": result["limits"]["t"],
            "verdict": run["verdict"], "stopped_by": run.get("stopped_by"), "exit_status": run["exit_status"],
            "cpu_s": first(run.get("process_cpu_time"), run["cpu_s"]), "report_cpu_s": run.get("cpu_time"),
            "wall_s": first(run.get("wall_time"), run["wall_s"]),
            "memory_mb": first(run.get("peak_memory_mb"), run["memory_mb"]),
            "removable": run.get("removable_points"), "unremovable": run.get("unremovable_points"),
            "solution_clauses": sol.get("clauses"), "targets_total": run.get("targets_total"),
            "targets_done": run.get("targets_done"), "solver_calls": run.get("solver_calls"),
            "check": check["verdict"] + (" (partial)" if check.get("partial") else ""),
            "check_message": check.get("message") or run.get("message"),
            "solution_sha256": sol.get("sha256"), "host": result["host"], "stats": run["stats"]}


def rows(batch):
    out = []
    for name in batch.job_names():
        path = os.path.join(batch.job_dir(name), RESULT)
        out.append(row(name, read_json(path) if os.path.isfile(path) else None))
    return out


def cell(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return "%.2f" % value
    return str(value).replace("|", "\\|")


def markdown(table_rows, out=sys.stdout):
    out.write("| " + " | ".join(title for title, _ in TABLE) + " |\n")
    out.write("|" + "|".join("---" if key in ("job", "engine", "verdict", "check") else "--:" for _, key in TABLE) + "|\n")
    for r in table_rows:
        out.write("| " + " | ".join(cell(r[key]) for _, key in TABLE) + " |\n")


def tally(table_rows, key):
    """"3 finished, 1 not finished": how many rows hold each value of key, most first."""
    counts = {}
    for r in table_rows:
        counts[r[key]] = counts.get(r[key], 0) + 1
    return ", ".join("%d %s" % (n, v) for v, n in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])))


def summary(table_rows):
    """One line: how many jobs came to each verdict, and how their checks went."""
    done = [r for r in table_rows if r["verdict"] != NO_RESULT]
    text = "%d jobs: %s" % (len(table_rows), tally(table_rows, "verdict"))
    return text + ("; checks: " + tally(done, "check") if done else "")


def write_csv(path, table_rows):
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=COLUMNS)
        writer.writeheader()
        for r in table_rows:
            writer.writerow({k: "" if v is None else round(v, 6) if isinstance(v, float) else v for k, v in r.items()})
