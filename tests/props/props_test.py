"""vorbix-props end to end: the report's JSON against its schema, each classification against
an independent decision (an enumeration of the states of small designs for "holds after K
steps", invariant, unwanted and proved; ABC for proved on the examples), bad input, runs that
fail or lie, and Ctrl-C."""
import itertools
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import jsonschema

BUILD = os.environ["VORBIX_BUILD"]
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PROPS = os.path.join(BUILD, "vorbix-props")
COUNTER = os.path.join(HERE, "counter.v")
S27 = os.path.join(SOURCE, "tests", "check", "circuits", "s27.bench")
with open(os.path.join(HERE, "report.schema.json")) as f:
    SCHEMA = json.load(f)


def load(path):
    with open(path) as f:
        return json.load(f)


def run_props(args, props=PROPS, **kw):
    return subprocess.run([props] + args, capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120, **kw)


class Machine:
    """A design as a state machine to enumerate: latch names, initial states, and the next
    states of a state under every input that the constraints allow."""

    def next_states(self, state):
        return {self.step(state, inputs) for inputs in itertools.product((0, 1), repeat=self.num_inputs)}


class AagMachine(Machine):
    """An ASCII AIGER file as vorbix-props --aiger writes it (every latch with a reset value)."""

    def __init__(self, path):
        with open(path) as f:
            lines = f.read().split("\n")
        m, i, l, o, a, b, c = (int(x) for x in lines[0].split()[1:8])
        self.inputs = [int(x) for x in lines[1:1 + i]]
        latch_lines = [x.split() for x in lines[1 + i:1 + i + l]]
        self.latches = [int(x[0]) for x in latch_lines]
        self.nexts = [int(x[1]) for x in latch_lines]
        resets = [int(x[2]) if len(x) > 2 else 0 for x in latch_lines]
        assert all(r in (0, 1) for r in resets), "the enumeration takes latches with reset values only"
        start = 1 + i + l + o + b
        self.constraints = [int(x) for x in lines[start:start + c]]
        self.ands = [tuple(int(v) for v in x.split()) for x in lines[start + c:start + c + a]]
        names = {}
        for line in lines[start + c + a:]:
            if line == "c":
                break
            mm = re.match(r"l(\d+) (.*)", line)
            if mm:
                names[int(mm.group(1))] = mm.group(2)
        self.names = [names.get(k, "l%d" % k) for k in range(l)]
        self.num_inputs = i
        self.initial = {tuple(resets)}

    def step(self, state, inputs):
        val = {0: 0}
        for var, v in zip(self.inputs, inputs):
            val[var] = v
        for var, v in zip(self.latches, state):
            val[var] = v
        lit = lambda x: val[x & ~1] ^ (x & 1)
        for lhs, r0, r1 in self.ands:
            val[lhs] = lit(r0) & lit(r1)
        if not all(lit(cc) for cc in self.constraints):
            return None
        return tuple(lit(n) for n in self.nexts)

    def next_states(self, state):
        return super().next_states(state) - {None}


class BenchMachine(Machine):
    """A .bench netlist, evaluated gate by gate, every latch reset to 0."""

    def __init__(self, path):
        self.gates, self.inputs, self.names, self.nexts = {}, [], [], []
        with open(path) as f:
            for line in f:
                line = line.split("#")[0].strip()
                mm = re.match(r"INPUT\((\w+)\)", line)
                if mm:
                    self.inputs.append(mm.group(1))
                mm = re.match(r"(\w+) = (\w+)\(([\w, ]*)\)", line)
                if mm:
                    out, kind, ins = mm.group(1), mm.group(2).upper(), [x.strip() for x in mm.group(3).split(",")]
                    if kind == "DFF":
                        self.names.append(out)
                        self.nexts.append(ins[0])
                    else:
                        self.gates[out] = (kind, ins)
        self.num_inputs = len(self.inputs)
        self.initial = {(0,) * len(self.names)}

    def step(self, state, inputs):
        val = dict(zip(self.inputs, inputs))
        val.update(zip(self.names, state))

        def get(s):
            if s not in val:
                kind, ins = self.gates[s]
                v = [get(x) for x in ins]
                base = {"AND": all(v), "NAND": all(v), "OR": any(v), "NOR": any(v), "NOT": v[0], "BUFF": v[0],
                        "BUF": v[0], "XOR": sum(v) % 2, "XNOR": sum(v) % 2}[kind]
                val[s] = int(base) ^ (kind in ("NAND", "NOR", "NOT", "XNOR"))
            return val[s]

        return tuple(get(n) for n in self.nexts)


def parse_property(text, names):
    """A property's text as (latch index, value that satisfies the literal) pairs."""
    lits = []
    for part in text.split(" | "):
        neg = part.startswith("!")
        lits.append((names.index(part[1:] if neg else part), 0 if neg else 1))
    return lits


def holds(lits, state):
    return any(state[i] == v for i, v in lits)


def reachable(machine, steps=None):
    """Every reachable state, or those reached in exactly steps steps."""
    layer, seen = set(machine.initial), set(machine.initial)
    for _ in itertools.count() if steps is None else range(steps):
        layer = {n for s in layer for n in machine.next_states(s)}
        if steps is None:
            layer -= seen
            if not layer:
                return seen
            seen |= layer
    return layer


def largest_inductive(machine, props):
    """The indices of the largest subset that holds initially and that every transition
    from a state satisfying all of it keeps, by enumerating every state."""
    kept = {k for k, p in enumerate(props) if all(holds(p, s) for s in machine.initial)}
    every = list(itertools.product((0, 1), repeat=len(machine.names)))
    while True:
        inside = [s for s in every if all(holds(props[k], s) for k in kept)]
        broken = {k for s in inside for n in machine.next_states(s) for k in kept if not holds(props[k], n)}
        if not broken:
            return kept
        kept -= broken


class ClassificationTest(unittest.TestCase):
    """Every classification of a report on a small design against the enumeration."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def report(self, design, args):
        out_json, out_aag = os.path.join(self.dir, "r.json"), os.path.join(self.dir, "r.aag")
        done = run_props([design] + args + ["--prove", "--jobs", "2", "--json", out_json, "--aiger", out_aag])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(out_json) as f:
            report = json.load(f)
        jsonschema.validate(report, SCHEMA)
        self.assertTrue(report["complete"])
        self.assertTrue(all(r["verified"] and r["verdict"] == "finished" for r in report["runs"]))
        return report, out_aag

    def check(self, machine, report, frames, states):
        props = [parse_property(p["text"], machine.names) for p in report["properties"]]
        self.assertTrue(props, "the case should give properties")
        after_k = reachable(machine, frames)
        every = reachable(machine)
        for p, lits in zip(report["properties"], props):
            self.assertTrue(all(holds(lits, s) for s in after_k), "%s fails after %d steps" % (p["text"], frames))
            self.assertIsNotNone(p["proved"], p["text"])
            self.assertEqual(p["proved"], all(holds(lits, s) for s in every), p["text"])
        inductive = largest_inductive(machine, props)
        self.assertEqual({k for k, p in enumerate(report["properties"]) if p["invariant"]}, inductive)
        for p, lits in zip(report["properties"], props):
            for text, by_name in states.items():
                assignment = {machine.names.index(n): v for n, v in by_name.items()}
                free = [k for k in range(len(machine.names)) if k not in assignment]
                completions = []
                for values in itertools.product((0, 1), repeat=len(free)):
                    s = dict(assignment)
                    s.update(zip(free, values))
                    completions.append(tuple(s[k] for k in range(len(machine.names))))
                self.assertEqual(text in p["violated_by"], all(not holds(lits, s) for s in completions),
                                 "%s against %s" % (p["text"], text))
            self.assertEqual(p["unwanted"], bool(p["violated_by"]))
        # Unwanted first.
        flags = [p["unwanted"] for p in report["properties"]]
        self.assertEqual(flags, sorted(flags, reverse=True))
        # Each classification met both ways somewhere across the cases.
        return {(key, p[key]) for p in report["properties"] for key in ("invariant", "unwanted", "proved")}

    def test_counter_against_enumeration(self):
        seen = set()
        c = ("count[0]", "count[1]", "count[2]")
        cases = [(2, [], {"count=3": dict(zip(c, (1, 1, 0))), "seen=1,low=1": {"seen": 1, "low": 1},
                          "count=0b110": dict(zip(c, (0, 1, 1)))}),
                 (3, ["--free-latches", "count,seen"], {"count=5": dict(zip(c, (1, 0, 1))), "seen=1": {"seen": 1}}),
                 (1, ["--targets", "2", "--seed", "3"], {"low=1": {"low": 1}}),
                 (2, ["--latches", "hold,count[2]"], {"hold=1": {"hold": 1}})]
        for frames, extra, states in cases:
            with self.subTest(frames=frames, extra=extra):
                args = ["--frames", str(frames)] + extra
                for text in states:
                    args += ["--reachable", text]
                report, aag = self.report(COUNTER, args)
                machine = AagMachine(aag)
                self.assertEqual(sorted(machine.names), sorted(c + ("seen", "low", "hold")))
                seen |= self.check(machine, report, frames, states)
        for key in ("invariant", "unwanted", "proved"):
            self.assertIn((key, True), seen)
            self.assertIn((key, False), seen)

    def test_bench_netlist_against_enumeration(self):
        report, _ = self.report(S27, ["--frames", "1", "--reachable", "G5=1,G6=1"])
        machine = BenchMachine(S27)
        self.check(machine, report, 1, {"G5=1,G6=1": {"G5": 1, "G6": 1}})


class ExampleTest(unittest.TestCase):
    """The planted faults of the examples: unwanted and proved, as ABC decides on its own;
    the corrected designs give no unwanted property."""

    def test_examples(self):
        for script, design, fixed in [("fifo/props", "fifo.v", "fifo_fixed.v"),
                                      ("buffer/props", "buffer.v", "buffer_fixed.v")]:
            with self.subTest(design=design), tempfile.TemporaryDirectory() as tmp:
                script = os.path.join(SOURCE, "examples", script)
                folder = os.path.dirname(script)
                env = dict(os.environ, VORBIX_BIN_DIR=BUILD)
                out, aig = os.path.join(tmp, "r.json"), os.path.join(tmp, "r.aig")
                done = subprocess.run([script, os.path.join(folder, design), "--json", out, "--aiger", aig],
                                      capture_output=True, text=True, env=env, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                report = load(out)
                jsonschema.validate(report, SCHEMA)
                unwanted = [p for p in report["properties"] if p["unwanted"]]
                self.assertTrue(unwanted)
                self.assertTrue(all(p["proved"] for p in unwanted))
                self.assertIn("UNWANTED", done.stdout)
                # ABC on the written AIGER file, one run over every property: none refuted.
                abc = subprocess.run(["berkeley-abc", "-c", "read %s; fold; pdr -a" % aig], capture_output=True,
                                     text=True, cwd=tmp, timeout=120).stdout
                self.assertRegex(abc, r"Properties:\s+All = %d\. Proved = %d\." % (len(report["properties"]),
                                                                                   sum(p["proved"] for p in report["properties"])))
                done = subprocess.run([script, os.path.join(folder, fixed), "--json", out], capture_output=True,
                                      text=True, env=env, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertFalse([p for p in load(out)["properties"] if p["unwanted"]])


class BatchTest(unittest.TestCase):
    """The runs handed to vorbix-batch and the report made from its jobs: the same report as
    the runs here; a batch of other options is refused."""

    def test_round_trip(self):
        with tempfile.TemporaryDirectory() as tmp:
            args = [COUNTER, "--frames", "2", "--reachable", "count=3"]
            planned, batch = os.path.join(tmp, "planned"), os.path.join(tmp, "batch")
            done = run_props(args + ["--batch-dir", planned])
            self.assertEqual(done.returncode, 0, done.stderr)
            for verb in (["plan", os.path.join(planned, "manifest.toml"), batch], ["run", batch, "--jobs", "2"]):
                subprocess.run([os.path.join(BUILD, "vorbix-batch")] + verb, check=True, capture_output=True,
                               timeout=120)
            here, there = os.path.join(tmp, "here.json"), os.path.join(tmp, "there.json")
            done = run_props(args + ["--from-batch", batch, "--json", there])
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(run_props(args + ["--json", here]).returncode, 0)
            a, b = load(here), load(there)
            jsonschema.validate(b, SCHEMA)
            self.assertTrue(b["properties"])
            self.assertEqual(a["properties"], b["properties"])
            self.assertEqual([(r["target"], r["verified"]) for r in a["runs"]],
                             [(r["target"], r["verified"]) for r in b["runs"]])
            done = run_props([COUNTER, "--frames", "3", "--from-batch", batch, "--json", there])
            self.assertEqual(done.returncode, 1)
            self.assertIn("is not that of target", done.stderr)
            self.assertFalse(os.path.exists(there))


class BadInputTest(unittest.TestCase):
    """Bad input: a message that names what is wrong, status 1, no report."""

    CASES = [
        ([COUNTER, "--frames", "1", "--latches", "cnt"], "'cnt'"),
        ([COUNTER, "--frames", "1", "--free-latches", "count[7]"], "'count[7]'"),
        ([COUNTER, "--frames", "1", "--reachable", "count=8"], "wider than 'count' (3 bits)"),
        ([COUNTER, "--frames", "1", "--reachable", "seen=2"], "wider than 'seen'"),
        ([COUNTER, "--frames", "1", "--reachable", "nothing=1"], "'nothing'"),
        ([COUNTER, "--frames", "1", "--reachable", "count=x"], "'x' is no number"),
        ([COUNTER, "--frames", "1", "--reachable", "count=1,count[0]=0"], "two values"),
        ([COUNTER, "--frames", "1", "--latches", "seen", "--targets", "1"], "exclude each other"),
        ([COUNTER, "--frames", "0"], "--frames"),
        ([COUNTER, "--frames", "1", "--top", "nosuch"], "nosuch"),
    ]

    def test_cases(self):
        with tempfile.TemporaryDirectory() as tmp:
            broken = os.path.join(tmp, "broken.v")
            with open(broken, "w") as f:
                f.write("module broken(input clk); reg r = 0; always @(posedge clk) r <= ; endmodule\n")
            uninit = os.path.join(tmp, "uninit.v")
            with open(uninit, "w") as f:
                f.write("module uninit(input clk, input d); reg r; always @(posedge clk) r <= d; endmodule\n")
            cases = self.CASES + [([broken, "--frames", "1"], "yosys rejected it"),
                                  ([uninit, "--frames", "1"], "no latch has a reset value")]
            out = os.path.join(tmp, "r.json")
            for args, words in cases:
                with self.subTest(args=args):
                    with open(out, "w") as f:
                        f.write("{}")  # an older report, which must not stay behind
                    done = run_props(args + ["--json", out])
                    self.assertEqual(done.returncode, 1, done.stdout)
                    self.assertIn(words, done.stderr)
                    self.assertEqual(done.stdout, "")
                    self.assertFalse(os.path.exists(out), "an older report stayed behind")


class FailingRunsTest(unittest.TestCase):
    """Runs that crash, lie or hang, through a stand-in vorbix next to a copy of the tool."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.bin = self.tmp.name
        shutil.copy(PROPS, self.bin)
        os.symlink(os.path.join(BUILD, "vorbix-check"), os.path.join(self.bin, "vorbix-check"))

    def tearDown(self):
        self.tmp.cleanup()

    def stand_in(self, script):
        path = os.path.join(self.bin, "vorbix")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script)
        os.chmod(path, 0o755)

    def run_with(self, args, **kw):
        out = os.path.join(self.bin, "r.json")
        done = run_props([COUNTER, "--frames", "2", "--json", out] + args, props=os.path.join(self.bin, "vorbix-props"), **kw)
        return done, load(out)

    def test_crash_and_lie_give_no_property(self):
        # A crash; then an answer that claims to be finished with a clause F does not imply
        # (the counter's state 0 after 2 steps is reachable, and "count[0]" excludes it).
        for script, verdict in [("kill -SEGV $$\n", "failed"),
                                ('for a in "$@"; do case $a in --stats=*) s=${a#--stats=};; esac; done\n'
                                 'echo "p cnf 100 1" > "$1.res.cnf"; v=$(head -1 "$1.map" 2>/dev/null)\n'
                                 'printf \'{"verdict":"finished","stopped_by":null}\' > "$s"\n'
                                 'v=$(tr -s " " "\\n" < "$1.txt" | head -1); echo "$v 0" >> "$1.res.cnf"\n', "finished")]:
            with self.subTest(verdict=verdict):
                self.stand_in(script)
                done, report = self.run_with(["--latches", "count"])
                self.assertEqual(done.returncode, 2, done.stderr)
                jsonschema.validate(report, SCHEMA)
                self.assertTrue(report["complete"])
                self.assertEqual(report["properties"], [])
                self.assertEqual([(r["verdict"], r["verified"]) for r in report["runs"]], [(verdict, False)] * 3)
                self.assertTrue(all(r["message"] for r in report["runs"]))

    def test_a_check_out_of_time_goes_to_the_bdd_method(self):
        os.symlink(os.path.join(BUILD, "vorbix"), os.path.join(self.bin, "vorbix"))
        check = os.path.join(self.bin, "vorbix-check")
        os.remove(check)
        with open(check, "w") as f:
            f.write('#!/bin/sh\ncase "$*" in *--method=bdd*) exec "%s" "$@";; esac\nwhile :; do :; done\n'
                    % os.path.join(BUILD, "vorbix-check"))
        os.chmod(check, 0o755)
        done, report = self.run_with(["--latches", "hold", "--time-limit", "1"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([(r["verdict"], r["verified"]) for r in report["runs"]], [("finished", True)])
        self.assertGreater(report["runs"][0]["check_cpu_time"], 1)
        self.assertTrue(report["properties"])

    def test_a_missing_vorbix_fails_the_runs(self):
        done, report = self.run_with(["--latches", "seen"])
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual([(r["verdict"], r["verified"]) for r in report["runs"]], [("failed", False)])
        self.assertIn("cannot run", report["runs"][0]["message"])

    def test_ctrl_c_writes_an_incomplete_report(self):
        self.stand_in("sleep 30\n")
        out = os.path.join(self.bin, "r.json")
        child = subprocess.Popen([os.path.join(self.bin, "vorbix-props"), COUNTER, "--frames", "2", "--jobs", "2",
                                  "--json", out, "--csv", out + ".csv"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        time.sleep(1.5)
        child.send_signal(signal.SIGINT)
        stdout, stderr = child.communicate(timeout=20)
        self.assertEqual(child.returncode, 2, stderr)
        self.assertIn("INCOMPLETE", stdout)
        self.assertIn("runs done", stderr)  # log lines, standard error being no terminal
        report = load(out)
        jsonschema.validate(report, SCHEMA)
        self.assertFalse(report["complete"])
        self.assertEqual({r["verdict"] for r in report["runs"]}, {"stopped"})
        with open(out + ".csv") as f:
            self.assertTrue(f.read().startswith("text,from,invariant,unwanted,violated_by,proved,complete"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
