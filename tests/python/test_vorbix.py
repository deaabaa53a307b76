"""The Python module against the command line: the same answers on the bundled example, on
generated problems and on the example of docs/python.md; faults; the interpreter lock released while
solving; Ctrl-C stopping a run with its partial result."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import vorbix

VORBIX = os.environ["VORBIX_BIN"]
GEN = os.environ["VORBIX_GEN_BIN"]
EXAMPLES = os.environ["EXAMPLES_DIR"]
PYTHON_PAGE = os.environ["PYTHON_PAGE"]  # docs/python.md


def read_cnf(path):
    """The clauses of a CNF file of one clause a line, each ended by 0."""
    with open(path) as f:
        lines = f.read().split("\n")
    return [[int(t) for t in line.split()[:-1]] for line in lines if line and line[0] not in "cp"]


def read_numbers(path):
    with open(path) as f:
        return [int(t) for t in f.read().split()]


def run_cli(root, *limits):
    """Runs the command line on root; its solution, counters and exit status."""
    cwd, name = os.path.split(root)
    p = subprocess.run([VORBIX, name, *limits], cwd=cwd, capture_output=True, text=True)
    counters = [int(x) for x in re.findall(r"^#(?:un)?removable boundary points (\d+)$", p.stdout, re.M)]
    return read_cnf(root + ".res.cnf"), counters, p.returncode


def solve_in_two_threads(*args, **kwargs):
    """The results of vorbix.solve(*args, **kwargs) run in two threads at once."""
    results = [None, None]

    def run(i):
        results[i] = vorbix.solve(*args, **kwargs)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def hard_problem():
    """A random 3-CNF problem (fixed seed) whose run takes far longer than a second."""
    nv, nc, nfree, ntargets = 80, 240, 30, 40
    x = 1

    def nxt(m):
        nonlocal x
        x = (x * 6364136223846793005 + 1442695040888963407) % 2**64
        return (x >> 33) % m

    clauses = []
    for _ in range(nc):
        c = []
        while len(c) < 3:
            v = nxt(nv) + 1
            if v in c or -v in c:
                continue
            c.append(v if nxt(2) else -v)
        clauses.append(c)
    return clauses, list(range(1, nfree + 1)), list(range(ntargets))


class SameAsCommandLine(unittest.TestCase):
    def check(self, root, max_clauses=None, engine="points"):
        limits = [f"e{max_clauses}"] if max_clauses else []
        solution, counters, status = run_cli(root, *limits, f"--engine={engine}")
        r = vorbix.solve(read_cnf(root + ".cnf"), read_numbers(root + ".txt"), read_numbers(root + ".clauses"),
                         max_clauses=max_clauses, engine=engine)
        self.assertEqual(r.stats["engine"], engine)
        self.assertEqual(r.solution, solution, root)
        self.assertEqual([r.stats["removable_points"], r.stats["unremovable_points"]], counters, root)
        self.assertEqual(r.stats["verdict"], "finished" if status == 0 else "not finished")
        self.assertEqual(r.stats["solution_clauses"], len(r.solution))
        return r

    def test_bundled_example(self):
        with tempfile.TemporaryDirectory() as d:
            for ext in (".cnf", ".txt", ".clauses"):
                with open(os.path.join(EXAMPLES, "small" + ext)) as f, open(os.path.join(d, "small" + ext), "w") as g:
                    g.write(f.read())
            self.check(os.path.join(d, "small"))
            for engine in ("subspace", "frames", "bdd"):
                self.check(os.path.join(d, "small"), engine=engine)

    def test_generated_problems(self):
        cases = [
            ("--vars", "20", "--clauses", "60", "--seed", "1"),
            ("--vars", "30", "--clauses", "90", "--k", "2-4", "--seed", "7", "--targets", "5"),
            ("--vars", "25", "--clauses", "70", "--implied", "--seed", "3", "--free", "0.3"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for i, args in enumerate(cases):
                root = os.path.join(d, f"g{i}")
                subprocess.run([GEN, "random", root, *args], check=True, capture_output=True)
                self.check(root)
                self.check(root, max_clauses=2)
                for engine in ("subspace", "frames", "bdd", "auto"):
                    self.check(root, engine=engine)

    def test_python_page_example(self):
        with open(PYTHON_PAGE) as f:
            text = f.read()
        block = re.search(r"^```python\n(.*?)^```", text, re.M | re.S).group(1)
        p = subprocess.run([sys.executable, "-c", block], capture_output=True, text=True, check=True)
        with tempfile.TemporaryDirectory() as d:
            root = os.path.join(d, "p")
            with open(root + ".cnf", "w") as f:
                f.write("p cnf 3 3\n1 -2 0\n2 3 0\n-1 3 0\n")
            with open(root + ".txt", "w") as f:
                f.write("2 3\n")
            with open(root + ".clauses", "w") as f:
                f.write("0 1\n")
            solution, counters, _ = run_cli(root)
        self.assertEqual(p.stdout, f"{solution}\nfinished {counters[0]} {counters[1]}\n")


class Faults(unittest.TestCase):
    def test_messages(self):
        cases = [
            (([[1, 0]], [1], [0]), {}, "clause 0 holds the literal 0"),
            (([[1, -1]], [1], [0]), {}, "clause 0 holds both -1 and 1"),
            (([[1]], [-1], [0]), {}, "the free variables: free variable -1 is outside the range 1 to 1"),
            (([[1]], [1], [0]), {"engine": "quantum"}, "unknown engine quantum (the engines are points, subspace, frames, bdd, auto)"),
            (([[1]], [1], [0]), {"time_limit": 0}, "wrong time limit 0"),
            (([[1]], [1], [0]), {"max_clauses": 0}, "max_clauses must be positive"),
            (([[1]], [1], [0]), {"engine": "bdd", "bdd_nodes": 10}, "wrong BDD node limit 10: it is 1000 to 2147483647"),
        ]
        for args, kwargs, message in cases:
            with self.assertRaises(vorbix.Error) as cm:
                vorbix.solve(*args, **kwargs)
            self.assertEqual(str(cm.exception), message)
        self.assertTrue(issubclass(vorbix.Error, ValueError))
        self.assertEqual(vorbix.engines(), ["points", "subspace", "frames", "bdd", "auto"])

    def test_time_limit(self):
        clauses, free, targets = hard_problem()
        r = vorbix.solve(clauses, free, targets, time_limit=0.5)
        self.assertEqual(r.stats["verdict"], "not finished")
        self.assertEqual(r.stats["stopped_by"], "time limit")
        self.assertGreaterEqual(r.stats["cpu_time"], 0.5)  # it stops once its own time is spent

    def test_limit_counts_this_solve_only(self):
        # Earlier work of the process, a solve among it, more than the later solve's limit.
        clauses, free, targets = hard_problem()
        first = vorbix.solve(clauses, free, targets, time_limit=0.6)
        self.assertEqual(first.stats["stopped_by"], "time limit")
        while time.process_time() < 1.5:
            pass
        r = vorbix.solve([[1, -2], [2, 3], [-1, 3]], free=[2, 3], targets=[0, 1], time_limit=0.5)
        self.assertEqual(r.stats["verdict"], "finished")
        self.assertGreater(r.stats["solver_calls"], 0)
        self.assertLess(r.stats["cpu_time"], 0.5)


class Concurrency(unittest.TestCase):
    def test_lock_released_while_solving(self):
        clauses, free, targets = hard_problem()
        done = []
        t = threading.Thread(target=lambda: done.append(vorbix.solve(clauses, free, targets, time_limit=1.0)))
        t.start()
        spins = 0
        while t.is_alive():
            spins += 1
        t.join()
        # While the solve held the lock, this thread could not have run at all.
        self.assertGreater(spins, 10000)
        self.assertEqual(done[0].stats["stopped_by"], "time limit")

    def test_two_bdd_solves_at_once(self):
        """BuDDy has one kernel per process: two threads solving with it get the sequential answers."""
        with tempfile.TemporaryDirectory() as d:
            root = os.path.join(d, "g")
            subprocess.run([GEN, "random", root, "--vars", "30", "--clauses", "90", "--k", "2-4", "--seed", "9",
                            "--targets", "5"], check=True, capture_output=True)
            clauses, free, targets = read_cnf(root + ".cnf"), read_numbers(root + ".txt"), read_numbers(root + ".clauses")
        alone = vorbix.solve(clauses, free, targets, engine="bdd")
        self.assertEqual(alone.stats["verdict"], "finished")
        self.assertTrue(alone.solution)  # a problem whose answer can differ
        results = solve_in_two_threads(clauses, free, targets, engine="bdd")
        for r in results:
            self.assertEqual(r.solution, alone.solution)
            self.assertEqual(r.stats["verdict"], "finished")

    def test_concurrent_solves_each_count_their_own_time(self):
        # Each solve stops once its own thread has used its limit, whatever the other one used:
        # the process has used both limits' CPU time by then.
        clauses, free, targets = hard_problem()
        start = time.process_time()
        results = solve_in_two_threads(clauses, free, targets, time_limit=1.0)
        for r in results:
            self.assertEqual(r.stats["stopped_by"], "time limit")
            self.assertGreaterEqual(r.stats["cpu_time"], 1.0)
        self.assertGreaterEqual(time.process_time() - start, 2.0)

    def test_ctrl_c_returns_the_partial_result(self):
        child = r'''
import signal, sys, time, vorbix
sys.path.insert(0, sys.argv[1])
from test_vorbix import hard_problem
clauses, free, targets = hard_problem()
print("solving", flush=True)
r = vorbix.solve(clauses, free, targets, time_limit=60)
print(r.stats["verdict"], r.stats["stopped_by"], r.stats["solution_clauses"] == len(r.solution), flush=True)
try:
    signal.raise_signal(signal.SIGINT)
    time.sleep(1)
    print("handler not restored")
except KeyboardInterrupt:
    print("KeyboardInterrupt")
'''
        p = subprocess.Popen([sys.executable, "-c", child, os.path.dirname(os.path.abspath(__file__))],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(p.stdout.readline(), "solving\n")
        time.sleep(0.5)
        start = time.monotonic()
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=120)
        self.assertLess(time.monotonic() - start, 30)
        self.assertEqual(out, "not finished SIGINT True\nKeyboardInterrupt\n", err)
        self.assertEqual(p.returncode, 0, err)


if __name__ == "__main__":
    unittest.main()
