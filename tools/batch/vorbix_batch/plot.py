"""The plots of `report`, drawn with gnuplot into one PNG: a cactus plot (problems finished
against CPU time, one line per engine) and, when two engines ran on the same problems, a
scatter of their CPU times."""
import os
import subprocess
import tempfile

from vorbix_batch.batchdir import BatchError

# CPU times are drawn on a logarithmic scale, so a run that took no measurable time is put here.
SMALLEST = 0.01


class PlotError(BatchError):
    pass


def quoted(text):
    """text as a gnuplot string in single quotes, in which a quote is written twice."""
    return "'" + text.replace("'", "''") + "'"


def seconds(r):
    return max(r["cpu_s"] or 0.0, SMALLEST)


def engines_of(rows):
    seen = []
    for r in rows:
        if r["engine"] and r["engine"] not in seen:
            seen.append(r["engine"])
    return seen


def cactus_data(rows, engines):
    """Per engine, the sorted CPU times of its finished runs."""
    return {e: sorted(seconds(r) for r in rows if r["engine"] == e and r["verdict"] == "finished") for e in engines}


def scatter_pairs(rows, first, second):
    """(time of first, time of second) for every problem and limits both engines came to a
    verdict on (finished or stopped by a limit; faults are left out)."""
    times = {}
    for r in rows:
        if r["engine"] in (first, second) and r["verdict"] in ("finished", "not finished"):
            times.setdefault((r["problem"], r["e"], r["t"]), {})[r["engine"]] = seconds(r)
    return [(t[first], t[second]) for t in times.values() if first in t and second in t]


def plot(rows, png):
    engines = engines_of(rows)
    cactus = cactus_data(rows, engines)
    pairs = scatter_pairs(rows, engines[0], engines[1]) if len(engines) > 1 else []
    engines = [e for e in engines if cactus[e]]
    if not engines:
        raise PlotError("no run finished, so there is nothing to plot")
    with tempfile.TemporaryDirectory() as tmp:
        lines = []
        for i, engine in enumerate(engines):
            data = os.path.join(tmp, "cactus%d.dat" % i)
            with open(data, "w") as f:
                f.write("".join("%d %.4f\n" % (n + 1, t) for n, t in enumerate(cactus[engine])))
            lines.append("%s using 1:2 with linespoints title %s" % (quoted(data), quoted(engine)))
        script = ["set terminal pngcairo size %d,600 noenhanced" % (1400 if pairs else 800),
                  "set output " + quoted(os.path.abspath(png)), "set grid", "set logscale y",
                  "set key left top"]
        if pairs:
            script.append("set multiplot layout 1,2")
        script += ["set title 'Problems finished against CPU time'", "set xlabel 'problems finished'",
                   "set ylabel 'CPU seconds'", "set xrange [0:*]", "set yrange [%g:*]" % (SMALLEST / 2),
                   "plot " + ", ".join(lines)]
        if pairs:
            data = os.path.join(tmp, "scatter.dat")
            with open(data, "w") as f:
                f.write("".join("%.4f %.4f\n" % p for p in pairs))
            top = max(max(p) for p in pairs) * 2
            script += ["set title %s" % quoted("CPU seconds per problem: %s and %s" % (engines[0], engines[1])),
                       "set logscale xy", "set xrange [%g:%g]" % (SMALLEST / 2, top),
                       "set yrange [%g:%g]" % (SMALLEST / 2, top),
                       "set xlabel " + quoted(engines[0]), "set ylabel " + quoted(engines[1]),
                       "plot %s using 1:2 with points pointtype 7 title 'problem', x with lines title 'equal'"
                       % quoted(data), "unset multiplot"]
        try:
            done = subprocess.run(["gnuplot"], input="\n".join(script) + "\n", text=True, capture_output=True)
        except FileNotFoundError:
            raise PlotError("cannot run gnuplot (the Debian package gnuplot-nox)")
        if done.returncode != 0:
            raise PlotError("gnuplot: %s" % done.stderr.strip())
