"""A batch run end to end with GNU parallel: every job's result against a run of vorbix and
vorbix-check by hand on the same files, a limit that stops runs, a second run that starts only
the jobs without a result, a job stopped by a signal, and the report."""
import filecmp
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import batch_util
from batch_util import BUILD, SOURCE, read_csv, vorbix_batch, write_manifest
from vorbix_batch.batchdir import Batch, read_json, write_json


def by_hand(job_dir, args):
    """vorbix's report and solution, and the checker's verdict, for a copy of the job's problem."""
    with tempfile.TemporaryDirectory() as d:
        for suffix in (".cnf", ".txt", ".clauses"):
            shutil.copy(os.path.join(job_dir, "problem" + suffix), d)
        run = subprocess.run([os.path.join(BUILD, "vorbix"), "problem"] + args, cwd=d, capture_output=True, text=True)
        partial = ["--partial"] if run.returncode == 1 else []
        check = subprocess.run([os.path.join(BUILD, "vorbix-check"), "problem"] + partial, cwd=d,
                               capture_output=True, text=True)
        with open(os.path.join(d, "problem.res.cnf"), "rb") as f:
            solution = f.read()
        return run.returncode, run.stdout.splitlines(), solution, check.stdout.strip()


class ParallelBatchTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.batch = os.path.join(self.dir, "batch")

    def tearDown(self):
        self.tmp.cleanup()

    def plan_and_run(self, text=None):
        vorbix_batch("plan", write_manifest(self.dir, text), self.batch)
        done = vorbix_batch("run", self.batch, "--jobs", "2")
        self.assertIn("11 done, 0 running, 0 left" if text is None else "0 left", done.stderr)
        return Batch(self.batch)

    def test_every_job_is_what_vorbix_gives_by_hand(self):
        batch = self.plan_and_run()
        names = batch.job_names()
        # s27 has 3 latches: per frame count all, each of 3, and 2 by seed; then the example.
        self.assertEqual(len(names), 11)
        self.assertEqual([n.split("-", 1)[1] for n in names[:6]],
                         ["s27.bench-k1-all-points", "s27.bench-k1-latches-0-points", "s27.bench-k1-latches-1-points",
                          "s27.bench-k1-latches-2-points", "s27.bench-k1-2-latches-seed-5-points",
                          "s27.bench-k2-all-points"])
        with open(os.path.join(batch.job_dir(names[4]), "problem.clauses")) as f:
            self.assertEqual(len(f.read().split()), 2)
        for name in names:
            with self.subTest(job=name):
                folder = batch.job_dir(name)
                result = read_json(os.path.join(folder, "result.json"))
                status, report, solution, check = by_hand(folder, ["t60"])
                self.assertEqual(status, 0)
                self.assertEqual(result["vorbix"]["verdict"], "finished")
                self.assertEqual(result["vorbix"]["removable_points"], int(report[0].split()[-1]))
                self.assertEqual(result["vorbix"]["unremovable_points"], int(report[1].split()[-1]))
                with open(os.path.join(folder, "problem.res.cnf"), "rb") as f:
                    self.assertEqual(f.read(), solution)
                self.assertEqual((result["check"]["verdict"], check), ("verified", "verified"))
        self.assertTrue(filecmp.cmp(os.path.join(batch.job_dir(names[10]), "problem.cnf"),
                                    os.path.join(SOURCE, "examples", "small.cnf"), shallow=False))

    def test_a_limit_stops_runs_and_their_check_is_partial(self):
        text = 'problems = ["%s/examples/small"]\n[limits]\ne = 2\n' % SOURCE
        batch = self.plan_and_run(text)
        (name,) = batch.job_names()
        result = read_json(os.path.join(batch.job_dir(name), "result.json"))
        status, report, solution, check = by_hand(batch.job_dir(name), ["e2"])
        self.assertEqual((status, report[-1]), (1, "not finished"))
        self.assertEqual((result["vorbix"]["verdict"], result["vorbix"]["exit_status"]), ("not finished", 1))
        self.assertEqual((result["check"]["verdict"], result["check"]["partial"]), ("verified", True))
        self.assertEqual(result["solution"]["clauses"], 2)

    def test_a_second_run_starts_only_the_jobs_without_a_result(self):
        batch = self.plan_and_run()
        names = batch.job_names()
        results = {n: os.path.join(batch.job_dir(n), "result.json") for n in names}
        stamps = {n: os.stat(p).st_mtime_ns for n, p in results.items()}
        os.remove(results[names[3]])
        time.sleep(0.05)
        done = vorbix_batch("run", self.batch, "--hosts", ":")  # ':' is this machine for parallel
        self.assertIn("1 of 11 jobs to run", done.stdout)
        for n in names:
            self.assertEqual(os.stat(results[n]).st_mtime_ns != stamps[n], n == names[3], n)
        self.assertIn("all 11 jobs have a result", vorbix_batch("run", self.batch).stdout)

    def job_with_vorbix(self, script):
        """A one-job batch whose jobs run the shell script in place of vorbix; returns the
        batch and the job's name."""
        vorbix_batch("plan", write_manifest(self.dir, 'problems = ["%s/examples/small"]\n' % SOURCE), self.batch)
        batch = Batch(self.batch)
        fake = os.path.join(self.dir, "fake-vorbix")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(fake, 0o755)
        write_json(batch.tools_file, {"vorbix": fake, "vorbix_stats": True, "vorbix_check": fake,
                                      "check_stats": True, "time": "/usr/bin/time"})
        return batch, batch.job_names()[0]

    def test_a_run_killed_without_a_word_is_a_fault(self):
        batch, name = self.job_with_vorbix("kill -9 $$")
        vorbix_batch("job", self.batch, name)
        result = read_json(os.path.join(batch.job_dir(name), "result.json"))
        self.assertEqual((result["vorbix"]["verdict"], result["vorbix"]["message"], result["vorbix"]["stats"]),
                         ("fault", "killed by signal 9", "report"))
        self.assertEqual((result["solution"], result["check"]["verdict"]), (None, "not checked"))

    def test_a_job_stopped_by_a_signal_leaves_no_result(self):
        batch, name = self.job_with_vorbix("exec sleep 60")
        job = subprocess.Popen([batch_util.BATCH, "job", self.batch, name])
        folder = batch.job_dir(name)
        for _ in range(100):
            if os.path.exists(os.path.join(folder, "running")):
                break
            time.sleep(0.1)
        self.assertTrue(os.path.exists(os.path.join(folder, "running")))
        time.sleep(0.3)
        job.send_signal(signal.SIGTERM)
        self.assertEqual(job.wait(30), 128 + signal.SIGTERM)
        self.assertEqual(sorted(f for f in os.listdir(folder) if f in ("running", "result.json")), [])

    def test_report_table_csv_and_plot(self):
        self.plan_and_run()
        csv_path, png = os.path.join(self.dir, "r.csv"), os.path.join(self.dir, "r.png")
        done = vorbix_batch("report", self.batch, "--csv", csv_path, "--plot", png)
        lines = done.stdout.splitlines()
        self.assertEqual(lines[0].split("|")[1:4], [" job ", " engine ", " verdict "])
        self.assertEqual(sum(1 for line in lines if line.startswith("| 00")), 11)
        self.assertIn("11 jobs: 11 finished; checks: 11 verified", done.stdout)
        rows = read_csv(csv_path)
        self.assertEqual(len(rows), 11)
        small = rows[max(rows)]
        self.assertEqual((small["problem"], small["removable"], small["unremovable"], small["solution_clauses"]),
                         ("small", "4", "4", "4"))
        with open(png, "rb") as f:
            self.assertEqual(f.read(4), b"\x89PNG")

    def test_each_passes_over_latches_without_a_reset_value(self):
        # shift.aag's latches reset to 0, to 1, and not at all.
        text = 'circuits = ["%s/tests/aig/data/shift.aag"]\ntargets = "each"\n' % SOURCE
        done = vorbix_batch("plan", write_manifest(self.dir, text), self.batch)
        self.assertIn("latch 2 has no reset value, so no job", done.stdout)
        self.assertEqual([n.split("-", 1)[1] for n in Batch(self.batch).job_names()],
                         ["shift.aag-k1-latches-0-points", "shift.aag-k1-latches-1-points"])

    def test_plan_refuses_a_folder_in_use(self):
        vorbix_batch("plan", write_manifest(self.dir), self.batch)
        done = vorbix_batch("plan", write_manifest(self.dir), self.batch, check=False)
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not empty", done.stderr)


if __name__ == "__main__":
    unittest.main()
