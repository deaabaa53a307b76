"""What the benchmark scripts share: the builds they use, the problems they generate and the
way they run a program and measure it."""

import os
import shlex
import shutil
import subprocess
import sys
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CIRCUITS = os.path.normpath(os.path.join(TOP, "..", "shared", "circuits"))


def log(text):
    print(text, file=sys.stderr, flush=True)


def build(build_dir, phase_times):
    """Configures (once) and builds vorbix and vorbix-gen in build_dir; returns build_dir.
    phase_times selects the build option that measures the phases of a run."""
    path = os.path.join(TOP, build_dir)
    if not os.path.exists(os.path.join(path, "CMakeCache.txt")):
        flag = "ON" if phase_times else "OFF"
        subprocess.run(["cmake", "-S", TOP, "-B", path, "-DCMAKE_BUILD_TYPE=Release",
                        "-DVORBIX_PHASE_TIMES=" + flag], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", path, "-j2", "--target", "vorbix", "vorbix-gen"], check=True,
                   stdout=subprocess.DEVNULL)
    return path


def generate(gen_bin, work_dir, name, gen_args):
    """Writes problem name (root.cnf, root.txt, root.clauses) into work_dir with vorbix-gen and
    the given arguments, where '{circuits}' stands for the netlist folder. A problem already
    there from the same arguments is kept. Returns the problem's root path."""
    os.makedirs(work_dir, exist_ok=True)
    root = os.path.join(work_dir, name)
    args = [a.replace("{circuits}", CIRCUITS) for a in gen_args]
    command = " ".join(shlex.quote(a) for a in gen_args)
    stamp = root + ".gen"
    if os.path.exists(stamp) and open(stamp).read() == command and os.path.exists(root + ".cnf"):
        return root
    log("generating %s: vorbix-gen %s" % (name, command))
    subprocess.run([gen_bin, args[0], root] + args[1:], check=True, stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(command)
    return root


def require_program(program, package):
    """Ends the script with a message when program is missing; scripts/install-packages
    installs its Debian package. Nothing is installed while a benchmark runs."""
    if not shutil.which(program):
        sys.exit("%s is missing: install the package %s (bash scripts/install-packages, as root)" % (program, package))


class Run:
    """A finished child process: its status, output and resource use."""

    def __init__(self, status, out, err, wall, cpu, rss_kb):
        self.status, self.out, self.err = status, out, err
        self.wall = wall      # elapsed seconds
        self.cpu = cpu        # user and system CPU seconds
        self.rss_kb = rss_kb  # peak resident set size


def run(argv, cwd=None):
    """Runs argv to its end, its output captured in files, and measures it. The program is
    started by GNU time, whose report gives its peak memory: a process started from this
    script directly would count this script's memory in its peak, as a new process starts
    from a copy of its parent. The CPU time is what the system reports for time and its
    child (time's own share is a millisecond or so)."""
    require_program("/usr/bin/time", "time")
    tag = "/tmp/vorbix-bench.%d.%d." % (os.getpid(), threading.get_ident())  # a name per thread too
    with open(tag + "out", "wb") as out, open(tag + "err", "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", tag + "rss"] + argv, cwd=cwd,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, ru = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    texts = []
    for suffix in ("out", "err", "rss"):
        with open(tag + suffix, errors="replace") as f:
            texts.append(f.read())
        os.remove(tag + suffix)
    rss = texts[2].split()
    return Run(child.returncode, texts[0], texts[1], wall, ru.ru_utime + ru.ru_stime, int(rss[-1]) if rss else 0)


def check(check_bin, root, finished, limit, methods=("sat", "bdd"), prefix=()):
    """vorbix-check's verdict on root's solution and its CPU seconds: verified (property 3 by the
    SAT method), verified/bdd (by the second method, tried when the first ended undecided),
    FAILED, or timeout (no method decided within limit CPU seconds each). Each method runs under
    the checker's own --time-limit, and under prlimit a few seconds beyond it as a last resort;
    prefix goes before the checker's command (another prlimit, say). A run that a limit stopped
    is checked with --partial, which leaves out property 3."""
    seconds = max(1, round(limit))
    argv = [check_bin, os.path.basename(root), "--time-limit=%d" % seconds] + ([] if finished else ["--partial"])
    cpu = 0.0
    for method in methods if finished else methods[:1]:
        r = run(list(prefix) + ["prlimit", "--cpu=%d" % (seconds + 10)] + argv + ["--method=" + method],
                cwd=os.path.dirname(root))
        cpu += r.cpu
        if r.status == 0 and r.out == "verified\n":
            return ("verified" if method == "sat" else "verified/bdd"), cpu
        # Undecided (status 3), the last resort's signal, or the BDDs' node limit (status 2, no verdict).
        if r.status == 3 or r.status < 0 or r.status > 128 or r.out == "":
            continue
        log("%s: vorbix-check --method=%s: %s%s" % (root, method, r.out, r.err))
        return "FAILED", cpu
    return "timeout", cpu


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def best_per_run(rows, fields, engines, good):
    """One row "best" per problem (the keys' fields other than the engine): the run of the
    engines (auto left out) that finished and was verified in the least CPU time, or, when none
    was, the first engine's run. rows: (key, row) pairs; returns the new pairs."""
    by_problem = {}
    for key, row in rows:
        if key["engine"] in engines and key["engine"] != "auto":
            by_problem.setdefault(tuple(key[f] for f in fields), []).append((key, row))
    best = []
    for runs in by_problem.values():
        verified = [kr for kr in runs if good(kr[1])]
        key, row = min(verified, key=lambda kr: kr[1]["cpu"]) if verified else runs[0]
        best.append((dict(key, engine="best", by=key["engine"]), row))
    return best


def compare_auto(rows, fields, good):
    """Prints auto against the best engine per run: runs finished and verified by each, and the
    median CPU seconds of both over the problems both finished and had verified."""
    runs = {}
    for key, row in rows:
        if key["engine"] in ("auto", "best"):
            runs.setdefault(tuple(key[f] for f in fields), {})[key["engine"]] = row
    pairs = [p for p in runs.values() if len(p) == 2]
    if not pairs:
        return
    both = [p for p in pairs if good(p["auto"]) and good(p["best"])]
    line = "auto against the best engine per run: %d and %d of %d finished and verified" % (
        sum(1 for p in pairs if good(p["auto"])), sum(1 for p in pairs if good(p["best"])), len(pairs))
    if both:
        a, b = median([p["auto"]["cpu"] for p in both]), median([p["best"]["cpu"] for p in both])
        line += "; over the %d both did, median CPU %.2f s against %.2f s (%.2fx)" % (len(both), a, b, a / b if b > 0 else 1)
    print(line)
