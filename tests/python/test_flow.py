"""The package's calls for the whole flow against the tools that do the same on files: problems
and their files against vorbix, check() against vorbix-check, circuit() and explain() against
vorbix-aig, each fault's message against the one the tool prints; help(vorbix) and the type
stub against the module; the example of docs/python.md run as its page shows it.

The binaries come from VORBIX_BIN_DIR; the page and the examples from SOURCE_DIR."""

import ast
import json
import os
import pydoc
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import vorbix

BIN = os.environ["VORBIX_BIN_DIR"]
SOURCE = os.environ["SOURCE_DIR"]
EXAMPLES = os.path.join(SOURCE, "examples")
AIG_DATA = os.path.join(SOURCE, "tests", "aig", "data")


def tool(name, *args, cwd=None):
    return subprocess.run([os.path.join(BIN, name), *args], capture_output=True, text=True, cwd=cwd)


def cnf_clauses(path):
    """The clauses of a CNF file, read with no help from vorbix."""
    with open(path) as f:
        return [[int(t) for t in line.split()[:-1]] for line in f if line.strip() and line[0] not in "cp"]


def write_files(root, cnf, free, targets):
    for ext, text in ((".cnf", cnf), (".txt", free), (".clauses", targets)):
        with open(root + ext, "w") as f:
            f.write(text)


def the_fault(call):
    """The message of the vorbix.Error that call raises."""
    try:
        call()
    except vorbix.Error as e:
        return str(e)
    raise AssertionError("no vorbix.Error raised")


def parameter_names(args):
    """The parameter names of a signature's text "a: list[int], *, b: dict[int, str] = None", self
    and the bare * left out."""
    names, depth, start = [], 0, 0
    for i, ch in enumerate(args + ","):
        depth += ch in "[(" and 1 or ch in "])" and -1 or 0
        if ch == "," and depth == 0:
            name = args[start:i].split(":")[0].split("=")[0].strip()
            if name not in ("", "self", "*"):
                names.append(name)
            start = i + 1
    return names


class Files(unittest.TestCase):
    def test_read_solve_write(self):
        with tempfile.TemporaryDirectory() as d:
            root = os.path.join(d, "g")
            subprocess.run([os.path.join(BIN, "vorbix-gen"), "random", root, "--vars", "30", "--clauses", "90",
                            "--k", "2-4", "--seed", "9", "--targets", "5"], check=True, capture_output=True)
            p = vorbix.read_problem(root)
            self.assertEqual(p.clauses, cnf_clauses(root + ".cnf"))
            self.assertEqual(p.num_vars, 30)
            with open(root + ".txt") as f:
                self.assertEqual(p.free, [int(t) for t in f.read().split()])
            with open(root + ".clauses") as f:
                self.assertEqual(p.targets, [int(t) for t in f.read().split()])
            self.assertEqual(tool("vorbix", "g", cwd=d).returncode, 0)
            r = vorbix.solve(p)
            self.assertEqual(r.solution, cnf_clauses(root + ".res.cnf"))
            self.assertTrue(r.solution)
            # Written and read again: the same problem, the same files but for vorbix-gen's comment.
            vorbix.write_problem(p, os.path.join(d, "copy"))
            q = vorbix.read_problem(os.path.join(d, "copy"))
            self.assertEqual((q.num_vars, q.clauses, q.free, q.targets), (p.num_vars, p.clauses, p.free, p.targets))
            for ext in (".cnf", ".txt", ".clauses"):
                with open(root + ext) as f, open(os.path.join(d, "copy" + ext)) as g:
                    self.assertEqual(g.read(), re.sub(r"^c .*\n", "", f.read()), ext)

    def test_problem_keeps_the_header_and_stored_clauses(self):
        # A header above the largest variable, a repeated literal, a target that selects nothing.
        p = vorbix.Problem([[1, 1, -2], [2, 3]], free=[3], targets=[1, 7], num_vars=5)
        self.assertEqual((p.num_vars, p.clauses, p.free, p.targets), (5, [[1, -2], [2, 3]], [3], [1, 7]))
        for engine in vorbix.engines():
            r = vorbix.solve(p, engine=engine)
            self.assertEqual((r.stats["engine"], r.stats["unmatched_targets"]), (engine, [7]))
        self.assertEqual(repr(p), "<vorbix.Problem 5 variables, 2 clauses, 1 free, 2 targets>")

    def test_faults_have_the_command_line_message(self):
        cases = [
            ("missing", None),
            ("bad_header", ("p cnf x 1\n1 0\n", "1\n", "0\n")),
            ("free_outside", ("p cnf 2 1\n1 2 0\n", "3\n", "0\n")),
            ("bad_target", ("p cnf 2 1\n1 2 0\n", "1\n", "zero\n")),
        ]
        with tempfile.TemporaryDirectory() as d:
            for name, files in cases:
                root = os.path.join(d, name)
                if files:
                    write_files(root, *files)
                cli = tool("vorbix", name, cwd=d)
                self.assertEqual(cli.returncode, 1, name)
                # The reason, on standard error, or the message on standard output where there is none.
                printed = (cli.stderr or cli.stdout).strip().replace(name, root)
                self.assertEqual(the_fault(lambda: vorbix.read_problem(root)), printed, name)
            unwritable = os.path.join(d, "no", "such", "folder", "p")
            message = the_fault(lambda: vorbix.write_problem(vorbix.Problem([[1]], [1], [0]), unwritable))
            self.assertIn(unwritable + ".cnf", message)


class Check(unittest.TestCase):
    # The bundled example's solution and three wrong ones, each with the property it breaks.
    CASES = [
        ("right", None, None),
        ("non-free variable", [[-2, 5], [1]], 1),
        ("not implied", [[-2, 5], [2]], 2),
        ("too weak", [[5]], 3),
    ]

    def test_verdicts_as_vorbix_check_gives_them(self):
        p = vorbix.read_problem(os.path.join(EXAMPLES, "small"))
        right = vorbix.solve(p).solution
        with tempfile.TemporaryDirectory() as d:
            vorbix.write_problem(p, os.path.join(d, "small"))
            for name, solution, failed in self.CASES:
                solution = right if solution is None else solution
                with open(os.path.join(d, "small.res.cnf"), "w") as f:
                    f.write(f"p cnf 12 {len(solution)}\n" + "".join(" ".join(map(str, c)) + " 0\n" for c in solution))
                for method in ("sat", "bdd"):
                    for partial in (False, True):
                        args = ["small", "--method=" + method, "--stats=s.json"] + (["--partial"] if partial else [])
                        cli = tool("vorbix-check", *args, cwd=d)
                        with open(os.path.join(d, "s.json")) as f:
                            stats = json.load(f)
                        c = vorbix.check(p, solution, partial=partial, method=method)
                        case = f"{name}, {method}, partial {partial}"
                        self.assertEqual(c.message, cli.stdout.strip(), case)
                        self.assertEqual(c.verdict, stats["verdict"], case)
                        self.assertEqual(c.failed_property, stats["failed_property"], case)
                        self.assertEqual(c.verified, cli.returncode == 0, case)
                        self.assertEqual((c.solution_clauses, c.targets_total, c.unmatched_targets),
                                         (stats["solution_clauses"], stats["targets_total"], stats["unmatched_targets"]))
                        expected = None if failed is None or (partial and failed == 3) else failed
                        self.assertEqual(c.failed_property, expected, case)

    def test_faults(self):
        p = vorbix.Problem([[1, 2]], [1], [0])
        self.assertEqual(the_fault(lambda: vorbix.check(p, [[1, -1]])), "the solution: clause 0 holds both -1 and 1")
        self.assertEqual(the_fault(lambda: vorbix.check(p, [[0]])), "the solution: clause 0 holds the literal 0")
        self.assertEqual(the_fault(lambda: vorbix.check(p, [], method="smt")),
                         "unknown method smt (the methods are sat and bdd)")


class Circuits(unittest.TestCase):
    # Designs and vorbix-aig's options, each also given as circuit()'s keywords.
    CASES = [
        ("s641.aig", ["--frames", "2"], {"frames": 2}, None),
        ("s641.aig", ["--frames", "1", "--targets", "3", "--seed", "5"], {"frames": 1, "targets": 3, "seed": 5}, None),
        ("s27.aig", ["--frames", "3", "--latches", "0,2", "--free-latches", "1,2", "--free-inputs"],
         {"frames": 3, "latches": [0, 2], "free_latches": "1,2", "free_inputs": True}, None),
        ("s298.bench", ["--frames", "2", "--targets", "4", "--seed", "2"], {"frames": 2, "targets": 4, "seed": 2},
         os.path.join(SOURCE, "tests", "check", "circuits")),
        ("counter.v", ["--frames", "2", "--free-outputs", "--top", "counter"],
         {"frames": 2, "free_outputs": True, "top": "counter"}, None),
        ("fifo.v", ["--frames", "4", "--top", "fifo", "--latches", "count[2]", "--free-latches",
                    "count[0],count[1],count[2]"],
         {"frames": 4, "top": "fifo", "latches": ["count[2]"], "free_latches": ["count[0]", "count[1]", "count[2]"]},
         os.path.join(EXAMPLES, "fifo")),
    ]

    def test_same_problem_names_and_explanation_as_vorbix_aig(self):
        with tempfile.TemporaryDirectory() as d:
            for i, (design, args, keywords, folder) in enumerate(self.CASES):
                path = os.path.join(folder or (EXAMPLES if design == "s641.aig" else AIG_DATA), design)
                root = os.path.join(d, f"c{i}")
                self.assertEqual(tool("vorbix-aig", root, path, *args).returncode, 0, design)
                c = vorbix.circuit(path, **keywords)
                p, files = c.problem, vorbix.read_problem(root)
                self.assertEqual((p.num_vars, p.clauses, p.free, p.targets),
                                 (files.num_vars, files.clauses, files.free, files.targets), design)
                with open(root + ".map") as f:
                    names = {int(w[0]): w[3] if len(w) > 3 else w[1][0] + w[2]
                             for w in (line.split() for line in f if not line.startswith("c "))}
                self.assertEqual(c.names, names, design)
                r = vorbix.solve(p, time_limit=10)
                self.assertEqual(tool("vorbix", os.path.basename(root), cwd=d).returncode, 0, design)
                explained = tool("vorbix-aig", "--explain", root).stdout.splitlines()
                self.assertEqual(c.explain(r.solution), explained[:-1], design)
                # The four files as vorbix-aig writes them.
                c.write(os.path.join(d, "w"))
                for ext in (".cnf", ".txt", ".clauses", ".map"):
                    with open(root + ext) as f, open(os.path.join(d, "w" + ext)) as g:
                        self.assertEqual(g.read(), f.read(), design + ext)

    def test_explain_names_what_the_map_does_not(self):
        c = vorbix.circuit(os.path.join(AIG_DATA, "s27.aig"), frames=1)
        latch = min(c.names)
        self.assertEqual(c.explain([[latch, -1], []]), [c.names[latch] + " | !v1", "false"])

    def test_faults_have_vorbix_aig_messages(self):
        s27 = os.path.join(AIG_DATA, "s27.aig")
        cases = [
            ([s27, "--frames", "0"], dict(frames=0)),
            ([s27, "--frames", "1", "--latches", "nosuch"], dict(frames=1, latches="nosuch")),
            ([s27, "--frames", "1", "--targets", "2", "--latches", "0"], dict(frames=1, targets=2, latches=[0])),
            ([s27, "--frames", "1", "--targets", "many"], dict(frames=1, targets="many")),
            ([s27, "--frames", "1", "--top", "m"], dict(frames=1, top="m")),
            (["/no/such.aag", "--frames", "1"], dict(frames=1)),
        ]
        for args, keywords in cases:
            cli = tool("vorbix-aig", "/tmp/unused-root", *args)
            self.assertEqual(cli.returncode, 1, args)
            message = cli.stderr.splitlines()[0]
            self.assertTrue(message.startswith("vorbix-aig: "), message)
            self.assertEqual(the_fault(lambda: vorbix.circuit(args[0], **keywords)), message[len("vorbix-aig: "):],
                             args)


class Props(unittest.TestCase):
    FIFO = os.path.join(EXAMPLES, "fifo", "fifo.v")
    COUNTER = os.path.join(AIG_DATA, "counter.v")

    def timeless(self, report):
        """A report's JSON without its times, which differ from run to run."""
        r = json.loads(report)
        for key in ("wall_time", "cpu_time", "jobs"):
            r.pop(key, None)
        for run in r["runs"]:
            for key in [k for k in run if k.endswith("time")]:
                del run[key]
        return r

    def test_report_as_vorbix_props_writes_it(self):
        # The FIFO's planted fault (an unwanted property that ABC proves), and every latch of a
        # counter drawn by number with a seed.
        cases = [
            (self.FIFO, ["--top", "fifo", "--frames", "4", "--latches", "count[2]", "--free-latches", "count",
                         "--reachable", "count=4", "--prove"],
             dict(top="fifo", frames=4, latches=["count[2]"], free_latches="count", reachable=["count=4"], prove=True)),
            (self.COUNTER, ["--top", "counter", "--frames", "2", "--targets", "2", "--seed", "3"],
             dict(top="counter", frames=2, targets=2, seed=3)),
        ]
        with tempfile.TemporaryDirectory() as d:
            for design, args, keywords in cases:
                out = os.path.join(d, "r.json")
                cli = tool("vorbix-props", design, *args, "--json", out)
                self.assertEqual(cli.returncode, 0, cli.stderr)
                progress = []
                r = vorbix.props(design, bin_dir=BIN, progress=progress.append, **keywords)
                with open(out) as f:
                    self.assertEqual(self.timeless(r.json()), self.timeless(f.read()), design)
                self.assertEqual(r.table().splitlines()[:-1], cli.stdout.splitlines()[:-1], design)
                self.assertTrue(r.complete)
                self.assertEqual([p.text for p in r.properties], [p["text"] for p in json.loads(r.json())["properties"]])
                self.assertEqual((progress[-1]["phase"], progress[-1]["runs_done"]), ("done", len(r.runs)))
        fault = vorbix.props(self.FIFO, bin_dir=BIN, **cases[0][2])
        self.assertEqual([(p.text, p.unwanted, p.proved, p.from_targets) for p in fault.properties],
                         [("!count[2]", True, True, ["count[2]"])])
        with tempfile.TemporaryDirectory() as d:
            fault.write_aiger(os.path.join(d, "p.aag"))
            with open(os.path.join(d, "p.aag")) as f:
                self.assertEqual(f.readline().split()[0], "aag")

    def test_ctrl_c_returns_the_runs_that_ended(self):
        def interrupt(progress):
            if progress["runs_done"] == 1:
                os.kill(os.getpid(), signal.SIGINT)
        r = vorbix.props(self.COUNTER, top="counter", frames=2, jobs=1, bin_dir=BIN, progress=interrupt)
        self.assertFalse(r.complete)
        self.assertFalse(json.loads(r.json())["complete"])
        self.assertEqual([run.verdict for run in r.runs][:1], ["finished"])
        self.assertIn("stopped", [run.verdict for run in r.runs])
        self.assertIn("incomplete", repr(r))
        # The interpreter's own handler is back.
        with self.assertRaises(KeyboardInterrupt):
            os.kill(os.getpid(), signal.SIGINT)
            time.sleep(1)

    def test_tools_found_on_path(self):
        saved = os.environ["PATH"]
        try:
            os.environ["PATH"] = "/no/such/folder" + os.pathsep + BIN + os.pathsep + saved
            r = vorbix.props(self.FIFO, top="fifo", frames=1, latches="count[0]", free_latches="count")
            self.assertEqual([run.verified for run in r.runs], [True])
        finally:
            os.environ["PATH"] = saved

    def test_faults_have_vorbix_props_messages(self):
        fifo = [self.FIFO, "--top", "fifo"]
        cases = [
            (fifo + ["--frames", "0"], dict(frames=0)),
            (fifo + ["--frames", "1", "--latches", "nosuch"], dict(frames=1, latches="nosuch")),
            (fifo + ["--frames", "1", "--reachable", "count=9"], dict(frames=1, reachable=["count=9"])),
            (fifo + ["--frames", "1", "--jobs", "0"], dict(frames=1, jobs=0)),
            (["/no/such.aag", "--frames", "1"], dict(frames=1)),
        ]
        for args, keywords in cases:
            cli = tool("vorbix-props", *args)
            self.assertEqual(cli.returncode, 1, args)
            message = cli.stderr.splitlines()[0]
            self.assertTrue(message.startswith("vorbix-props: "), message)
            top = {"top": "fifo"} if "--top" in args else {}
            self.assertEqual(the_fault(lambda: vorbix.props(args[0], bin_dir=BIN, **top, **keywords)),
                             message[len("vorbix-props: "):], args)
        self.assertIn("the engines are", the_fault(lambda: vorbix.props(self.FIFO, frames=1, engine="no", bin_dir=BIN)))
        self.assertEqual(the_fault(lambda: vorbix.props(self.FIFO, frames=1, bin_dir="/")),
                         "bin_dir / has no vorbix and vorbix-check")


class Documentation(unittest.TestCase):
    def test_help_explains_each_call(self):
        text = pydoc.render_doc(vorbix, renderer=pydoc.plaintext)
        self.assertIn("vorbix-aig", vorbix.__doc__)
        for name in vorbix.__all__:
            obj = getattr(vorbix, name)
            self.assertIn(name, text)
            self.assertGreater(len(obj.__doc__ or ""), 40, name)
            self.assertIn(obj.__doc__.splitlines()[-1].strip(), text, name)

    def test_stub_matches_the_module(self):
        """Every public name has a stub and every stub a name; functions and methods take the
        parameters the module's signatures give, in order."""
        with open(os.path.join(os.path.dirname(vorbix.__file__), "__init__.pyi")) as f:
            stub = ast.parse(f.read())
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(vorbix.__file__), "py.typed")))
        stubbed = {}  # name (Class.method for methods) -> parameter lists, one per overload
        for node in stub.body:
            members = node.body if isinstance(node, ast.ClassDef) else [node]
            prefix = node.name + "." if isinstance(node, ast.ClassDef) else ""
            if isinstance(node, ast.ClassDef):
                stubbed.setdefault(node.name, [])
            for m in members:
                if isinstance(m, ast.FunctionDef):
                    a = m.args
                    params = [x.arg for x in a.posonlyargs + a.args + a.kwonlyargs if x.arg != "self"]
                    stubbed.setdefault(prefix + m.name, []).append(params)
        public = {name for name in vorbix.__all__}
        self.assertEqual({n for n in stubbed if "." not in n}, public)
        signature = re.compile(r"^(?:\d+\. )?(\w+)\((.*)\) -> ", re.M)
        for name, overloads in stubbed.items():
            owner, _, member = name.rpartition(".")
            obj = getattr(getattr(vorbix, owner), member) if owner else getattr(vorbix, name)
            if isinstance(obj, type) or member.startswith("__") and member != "__init__":
                continue
            if isinstance(obj, property):
                continue
            found = [parameter_names(args) for _, args in signature.findall(obj.__doc__)]
            self.assertEqual(overloads, found, name)

    def test_page_examples_run_as_shown(self):
        """The python blocks of docs/python.md's design examples, run from the top of the tree,
        print the text block that follows each."""
        with open(os.path.join(SOURCE, "docs", "python.md")) as f:
            page = f.read()
        env = dict(os.environ, PATH=BIN + os.pathsep + os.environ["PATH"])
        for heading in ("From a design to its properties", "A design's properties in one call"):
            m = re.search("^## " + re.escape(heading) + r"\n.*?^```python\n(.*?)^```\n.*?^```text\n(.*?)^```", page,
                          re.M | re.S)
            self.assertIsNotNone(m, f"docs/python.md has no section {heading} with a python block and its output")
            p = subprocess.run([sys.executable, "-c", m.group(1)], capture_output=True, text=True, cwd=SOURCE, env=env)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(p.stdout, m.group(2), heading)

if __name__ == "__main__":
    unittest.main()
