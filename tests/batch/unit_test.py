"""Manifests, job names, the reading of report lines and the plots, without running jobs."""
import json
import os
import subprocess
import tempfile
import unittest

import batch_util
from batch_util import SOURCE
from vorbix_batch import manifest, outcome, plan, plot, report
from vorbix_batch.batchdir import Batch, safe_part
from vorbix_batch import run
from vorbix_batch.run import index_ranges

S27 = SOURCE + "/tests/check/circuits/s27.bench"


class ManifestTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def expand(self, text, name="m.toml"):
        return manifest.expand(batch_util.write_manifest(self.dir, text, name))

    def test_toml_and_json_give_the_same_jobs(self):
        toml = 'circuits = ["%s"]\nframes = [1, 3]\ntargets = [[0, 2], {count = 1, seed = 4}]\n' \
               'engines = ["points", "subspace"]\n[limits]\ne = 5\nt = 2.5\n' % S27
        as_json = json.dumps({"circuits": [S27], "frames": [1, 3], "targets": [[0, 2], {"count": 1, "seed": 4}],
                              "engines": ["points", "subspace"], "limits": {"e": 5, "t": 2.5}})
        jobs = self.expand(toml)
        self.assertEqual(jobs, self.expand(as_json, "m.json"))
        self.assertEqual(len(jobs), 2 * 2 * 2)
        self.assertEqual(jobs[0], {"source": {"circuit": S27, "frames": 1, "targets": {"latches": [0, 2]}},
                                   "engine": "points", "limits": {"e": 5, "t": 2.5}})
        self.assertEqual(jobs[3]["source"]["targets"], {"count": 1, "seed": 4})

    def test_defaults_and_relative_paths(self):
        os.symlink(S27, os.path.join(self.dir, "c.bench"))
        jobs = self.expand('circuits = ["c.bench"]\n')
        self.assertEqual(jobs, [{"source": {"circuit": os.path.join(self.dir, "c.bench"), "frames": 1,
                                            "targets": {"all": True}},
                                 "engine": "points", "limits": {"e": None, "t": None}}])

    def test_a_list_of_numbers_is_one_selection(self):
        jobs = self.expand('circuits = ["%s"]\ntargets = [1, 2]\n' % S27)
        self.assertEqual([j["source"]["targets"] for j in jobs], [{"latches": [1, 2]}])

    def test_faults_are_named(self):
        cases = [
            ('circuits = ["%s"]\nframe = [1]\n' % S27, "unknown key frame"),
            ('frames = [1]\n', "no circuits and no problems"),
            ('circuits = ["nowhere.bench"]\n', "cannot find"),
            ('circuits = ["%s"]\nframes = [0]\n' % S27, "frames:"),
            ('circuits = ["%s"]\nframes = [true]\n' % S27, "frames:"),
            ('circuits = ["%s"]\ntargets = "some"\n' % S27, "targets:"),
            ('circuits = ["%s"]\ntargets = [1, 1]\n' % S27, "listed twice"),
            ('circuits = ["%s"]\ntargets = {count = -1}\n' % S27, "targets:"),
            ('circuits = ["%s"]\ntargets = {count = 2, seeds = 1}\n' % S27, "targets:"),
            ('circuits = ["%s"]\nengines = ["../x"]\n' % S27, "engines:"),
            ('circuits = ["%s"]\nengines = ["points", "points"]\n' % S27, "listed twice"),
            ('circuits = ["%s"]\nlimits = {t = -1}\n' % S27, "limits:"),
            ('circuits = ["%s"]\nlimits = {e = 1.5}\n' % S27, "limits:"),
            ('circuits = ["%s"]\nlimits = {x = 1}\n' % S27, "limits:"),
            ('problems = ["%s/examples/nothing"]\n' % SOURCE, "nothing.cnf"),
            ('circuits = ["%s"\n' % S27, "m.toml"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                with self.assertRaises(manifest.ManifestError) as caught:
                    self.expand(text)
                self.assertIn(expected, str(caught.exception))
        with self.assertRaisesRegex(manifest.ManifestError, "ends in .toml or .json"):
            self.expand("circuits = []", "m.yaml")


class NamesTest(unittest.TestCase):
    def test_job_names_keep_to_safe_characters(self):
        job = {"source": {"problem": "/x/../a b;$(rm -rf)/..evil"}, "engine": "points"}
        name = plan.job_name(7, 4, job)
        self.assertEqual(name, "0007-evil-points")
        self.assertEqual(safe_part("../../etc/passwd"), "etc_passwd")
        self.assertEqual(safe_part("..."), "x")

    def test_a_batch_refuses_names_that_leave_it(self):
        with tempfile.TemporaryDirectory() as d:
            batch = Batch(d)
            for bad in ("../outside", "a/b", ".hidden", ""):
                with self.subTest(name=bad), self.assertRaises(ValueError):
                    batch.job_dir(bad)
            open(batch.plan_file, "w").close()
            with open(batch.jobs_file, "w") as f:
                f.write("0000-ok\n../../tmp/x\n")
            with self.assertRaisesRegex(ValueError, "unsafe job name"):
                batch.job_names()

    def test_index_ranges(self):
        self.assertEqual(index_ranges([0, 1, 2, 3, 5, 7, 8, 9]), "0-3,5,7-9")
        self.assertEqual(index_ranges([4]), "4")

    def test_slurm_arrays_keep_their_indices_below_the_span(self):
        self.assertEqual(run.arrays([0, 1, 2, 999, 1000, 1001, 2500], 4),
                         [(0, "0-2,999%4"), (1000, "0-1%4"), (2000, "500%4")])
        self.assertEqual(run.arrays([3], None), [(0, "3")])
        with tempfile.TemporaryDirectory() as d:  # the task script adds the offset
            task, echo = os.path.join(d, "task.sh"), os.path.join(d, "echo")
            with open(task, "w") as f:
                f.write(run.SLURM_TASK)
            with open(echo, "w") as f:
                f.write('#!/bin/sh\necho "$@"\n')
            os.chmod(echo, 0o755)
            done = subprocess.run(["sh", task, echo, "/b d", "2000"], env={"SLURM_ARRAY_TASK_ID": "500"},
                                  capture_output=True, text=True)
            self.assertEqual(done.stdout, "job /b d --index 2500\n")


class OutcomeTest(unittest.TestCase):
    REPORT = "#removable boundary points 4\n#unremovable boundary points 3\ntotal time is 0.25 sec.\n"

    def test_report_lines(self):
        cases = [  # status, stdout, stderr -> verdict, message
            (0, self.REPORT + "successful termination\n", "", "finished", None),
            (1, self.REPORT + "not finished\n", "", "not finished", None),
            (1, "cannot open file x.cnf\n", "", "fault", "cannot open file x.cnf"),
            (100, "wrong parameter --stats=x\n", "", "fault", "wrong parameter --stats=x"),
            (0, "successful termination\nextra\n", "", "fault", "extra"),
            (137, OutcomeTest.REPORT, "", "fault", "killed by signal 9"),
        ]
        for status, out, err, verdict, message in cases:
            with self.subTest(status=status, out=out):
                got = outcome.vorbix_outcome(status, out, err, "/nonexistent/stats.json")
                self.assertEqual((got["verdict"], got["message"], got["stats"]), (verdict, message, "report"))
        got = outcome.vorbix_outcome(0, self.REPORT + "successful termination\n", "", "/nonexistent")
        self.assertEqual((got["removable_points"], got["unremovable_points"], got["cpu_time"]), (4, 3, 0.25))

    def test_the_json_wins_when_there_is_one(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "s.json")
            with open(path, "w") as f:
                json.dump({"verdict": "not finished", "stopped_by": "time limit", "exit_status": 1,
                           "removable_points": 9, "peak_memory_mb": 5.5}, f)
            got = outcome.vorbix_outcome(0, self.REPORT + "successful termination\n", "", path)
            self.assertEqual((got["verdict"], got["removable_points"], got["stats"]), ("not finished", 9, "json"))
            with open(path, "w") as f:
                f.write('{"verdict": "fin')  # half written: the report lines count
            self.assertEqual(outcome.vorbix_outcome(1, "not finished\n", "", path)["stats"], "report")

    def test_checker_lines(self):
        cases = [(0, "verified\n", "", "verified"), (1, "property 2 fails: clause 1 -2 0\n", "", "failed"),
                 (2, "", "cannot open file x.res.cnf\n", "error")]
        for status, out, err, verdict in cases:
            with self.subTest(status=status):
                self.assertEqual(outcome.check_outcome(status, out, err, "/nonexistent")["verdict"], verdict)

    def test_gnu_time_lines(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t")
            with open(path, "w") as f:
                f.write("Command exited with non-zero status 1\n1.50 1.20 0.10 20480\n")
            self.assertEqual(outcome.measured(path), {"wall_s": 1.5, "cpu_s": 1.3, "memory_mb": 20.0})
            self.assertEqual(outcome.measured(path + "x")["cpu_s"], None)


def result(name, problem, engine, verdict, cpu):
    return {"job": name, "problem": problem, "engine": engine, "limits": {"e": None, "t": 10}, "host": "h",
            "vorbix": {"verdict": verdict, "exit_status": 0 if verdict == "finished" else 1, "cpu_s": cpu,
                       "wall_s": cpu, "memory_mb": 3.0, "stats": "report"},
            "solution": {"clauses": 2, "sha256": "ab"}, "check": {"verdict": "verified", "partial": False}}


class ReportTest(unittest.TestCase):
    def test_rows_summary_and_both_plots(self):
        # p1 and p2 ran with both engines; on p3 the points run failed, so it has no pair.
        rows = [report.row("j0", result("j0", "p1", "points", "finished", 0.5)),
                report.row("j1", result("j1", "p1", "subspace", "finished", 0.1)),
                report.row("j2", result("j2", "p2", "points", "not finished", 10.0)),
                report.row("j3", result("j3", "p2", "subspace", "finished", 2.0)),
                report.row("j4", None),
                report.row("j5", result("j5", "p3", "points", "fault", 0.01)),
                report.row("j6", result("j6", "p3", "subspace", "finished", 0.2))]
        self.assertEqual(report.summary(rows), "7 jobs: 4 finished, 1 fault, 1 no result, 1 not finished; "
                                               "checks: 6 verified")
        self.assertEqual(plot.cactus_data(rows, ["points", "subspace"]),
                         {"points": [0.5], "subspace": [0.1, 0.2, 2.0]})
        self.assertEqual(sorted(plot.scatter_pairs(rows, "points", "subspace")), [(0.5, 0.1), (10.0, 2.0)])
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "it's.png")  # a quote in the name must reach gnuplot whole
            plot.plot(rows, png)
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            with self.assertRaisesRegex(plot.PlotError, "no run finished"):
                plot.plot([rows[2], rows[4]], png)


if __name__ == "__main__":
    unittest.main()
