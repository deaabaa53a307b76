"""`job`: runs one job of a batch (what `run` starts under GNU parallel or Slurm): vorbix with
the job's limits, then vorbix-check on its solution, each measured by GNU time; then writes
result.json. A job that already has a result does nothing; a job stopped by a signal writes
none, so that the next `run` starts it again."""
import datetime
import os
import signal
import socket
import subprocess

from vorbix_batch import outcome
from vorbix_batch.batchdir import RESULT, ROOT, RUNNING, Batch, read_json, write_json
from vorbix_batch.manifest import DEFAULT_ENGINE

TIME_FORMAT = "%e %U %S %M"


class Stopped(Exception):
    """A signal asked the job to stop."""

    def __init__(self, signum):
        super().__init__("stopped by signal %d" % signum)
        self.signum = signum


class Runner:
    """Runs the job's programs one at a time in their own process group, and passes the
    signals that stop a job on to that group."""

    def __init__(self, folder, time_bin):
        self.folder, self.time_bin = folder, time_bin
        self.child, self.stopped_by = None, None
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, self.on_signal)

    def on_signal(self, signum, frame):
        self.stopped_by = signum
        if self.child is not None:
            try:
                os.killpg(self.child.pid, signum)
            except ProcessLookupError:
                pass

    def run(self, tag, argv):
        """Runs argv under GNU time in the job folder, its output in tag.out and tag.err and
        the measures in tag.time; returns the exit status and both outputs."""
        files = {s: os.path.join(self.folder, tag + s) for s in (".out", ".err", ".time")}
        if self.stopped_by:
            raise Stopped(self.stopped_by)
        with open(files[".out"], "w") as out, open(files[".err"], "w") as err:
            self.child = subprocess.Popen([self.time_bin, "-f", TIME_FORMAT, "-o", files[".time"], "--"] + argv,
                                          cwd=self.folder, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                          start_new_session=True)
            if self.stopped_by:  # a signal that came while the child was being started
                os.killpg(self.child.pid, self.stopped_by)
            status = self.child.wait()
            self.child = None
        if self.stopped_by:
            raise Stopped(self.stopped_by)
        with open(files[".out"]) as out, open(files[".err"]) as err:
            return status, out.read(), err.read()


def vorbix_argv(tools, job):
    argv = [tools["vorbix"], ROOT]
    if job["limits"]["e"]:
        argv.append("e%d" % job["limits"]["e"])
    if job["limits"]["t"]:
        argv.append("t%g" % job["limits"]["t"])
    if job["engine"] != DEFAULT_ENGINE:
        argv.append("--engine=" + job["engine"])
    if tools["vorbix_stats"]:
        argv.append("--stats=vorbix.stats.json")
    return argv


def check_argv(tools, partial):
    argv = [tools["vorbix_check"], ROOT] + (["--partial"] if partial else [])
    if tools["check_stats"]:
        argv.append("--stats=check.stats.json")
    return argv


def now():
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")


def remove(folder, names):
    for name in names:
        try:
            os.remove(os.path.join(folder, name))
        except FileNotFoundError:
            pass


def run_job(tools, job, folder):
    """Runs the job's programs and returns its result."""
    runner = Runner(folder, tools["time"])
    result = {"job": job["name"], "problem": job["problem"], "engine": job["engine"], "limits": job["limits"],
              "host": socket.gethostname(), "started": now()}
    status, out, err = runner.run("vorbix", vorbix_argv(tools, job))
    run = outcome.vorbix_outcome(status, out, err, os.path.join(folder, "vorbix.stats.json"))
    if run.get("stopped_by") in outcome.STOP_SIGNALS:
        raise Stopped(getattr(signal, run["stopped_by"]))
    run.update(outcome.measured(os.path.join(folder, "vorbix.time")))
    result["vorbix"] = run
    result["solution"] = outcome.solution(os.path.join(folder, ROOT + ".res.cnf"))
    check = {"verdict": "not checked", "partial": False, "message": None}
    if result["solution"] is not None and run["verdict"] in (outcome.FINISHED, outcome.NOT_FINISHED):
        partial = run["verdict"] != outcome.FINISHED
        status, out, err = runner.run("check", check_argv(tools, partial))
        check = outcome.check_outcome(status, out, err, os.path.join(folder, "check.stats.json"))
        check["partial"] = partial
        check.update(outcome.measured(os.path.join(folder, "check.time")))
    result["check"] = check
    result["ended"] = now()
    return result


def job_verb(batch_path, name, index):
    """Runs the job named name, or the index-th of jobs.txt; returns the exit status: 0 when
    the job has a result, 128 + N when signal N stopped it."""
    batch = Batch(batch_path)
    if name is None:
        names = batch.job_names()
        if not 0 <= index < len(names):
            raise ValueError("the batch has no job number %d" % index)
        name = names[index]
    folder = batch.job_dir(name)
    if batch.has_result(name):
        return 0
    tools = read_json(batch.tools_file)
    job = read_json(os.path.join(folder, "job.json"))
    # Files of an earlier, unfinished attempt must not pass for this one's.
    remove(folder, [ROOT + ".res.cnf", "vorbix.stats.json", "check.stats.json"])
    with open(os.path.join(folder, RUNNING), "w") as f:
        f.write("%s %s\n" % (socket.gethostname(), now()))
    try:
        write_json(os.path.join(folder, RESULT), run_job(tools, job, folder))
        return 0
    except Stopped as e:
        return 128 + e.signum
    finally:
        remove(folder, [RUNNING])
