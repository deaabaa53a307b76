"""`run`: runs the jobs of a batch that have no result yet, with GNU parallel on this machine
(or on several, through parallel's --sshlogin), or as a Slurm array job. A job's result file
tells that it is done, whichever way it ran, so a stopped batch is run again the same way."""
import os
import shlex
import shutil
import subprocess
import sys
import time

from vorbix_batch import tools as toolbox
from vorbix_batch.batchdir import RUNNING, Batch, BatchError, write_json
from vorbix_batch.progress import Progress

# The script of one task of a Slurm array job: the job of the task's index plus an offset in
# jobs.txt (array indices stay below Slurm's default MaxArraySize of 1001).
SLURM_TASK = """#!/bin/sh
# One task of a vorbix-batch array job: vorbix-batch job BATCHDIR --index TASK+OFFSET.
exec "$1" job "$2" --index "$((SLURM_ARRAY_TASK_ID + $3))"
"""
ARRAY_SPAN = 1000


class RunError(BatchError):
    pass


def index_ranges(indices):
    """Sorted indices as Slurm's array list, such as "0-3,5,7-9"."""
    parts, start = [], None
    for i, value in enumerate(indices):
        if start is None:
            start = value
        if i + 1 == len(indices) or indices[i + 1] != value + 1:
            parts.append(str(start) if start == value else "%d-%d" % (start, value))
            start = None
    return ",".join(parts)


def run_parallel(batch, script, todo, jobs, hosts):
    """Runs the jobs of todo through GNU parallel; its job log gathers the runs of every
    `run` (the result files, not the log, tell which jobs are done)."""
    todo_file = os.path.join(batch.path, "todo.txt")
    with open(todo_file, "w") as f:
        f.write("".join(name + "\n" for name in todo))
    command = " ".join(shlex.quote(a) for a in (script, "job", batch.path)) + " {}"
    argv = ["parallel", "--will-cite", "--jobs", str(jobs), "--joblog", "+" + os.path.join(batch.path, "parallel.joblog"),
            "-a", todo_file]
    if hosts:
        argv += ["--sshlogin", hosts]
    argv.append(command)
    try:
        subprocess.run(argv, stdin=subprocess.DEVNULL)
    except FileNotFoundError:
        raise RunError("cannot run GNU parallel (the Debian package parallel)")


def slurm_finished(job_id):
    """Whether no task of the Slurm job is pending or running any more."""
    done = subprocess.run(["squeue", "--noheader", "--jobs", job_id, "--format=%i"], capture_output=True, text=True)
    if done.returncode != 0:
        if "Invalid job id" in done.stderr:
            return True
        raise RunError("squeue: %s" % done.stderr.strip())
    return not done.stdout.strip()


def submitted_jobs(batch):
    """The Slurm jobs submitted for the batch, which BATCHDIR/slurm/submitted lists."""
    try:
        with open(os.path.join(batch.path, "slurm", "submitted")) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def check_no_slurm_job(batch):
    """Refuses to run while a Slurm job of an earlier `run --slurm` may still run its jobs."""
    if not shutil.which("squeue"):
        return
    for job_id in submitted_jobs(batch):
        try:
            finished = slurm_finished(job_id)
        except RunError as e:  # no Slurm to ask any more, say: go on
            print("vorbix-batch: cannot tell whether Slurm job %s has ended (%s)" % (job_id, e), file=sys.stderr)
            continue
        if not finished:
            raise RunError("Slurm job %s of this batch is still queued or running" % job_id)


def arrays(positions, jobs):
    """(offset, array list) for each array job that runs the jobs at these sorted positions of
    jobs.txt, at most jobs tasks at a time (None: no bound)."""
    spans = {}
    for p in positions:
        spans.setdefault(p // ARRAY_SPAN, []).append(p % ARRAY_SPAN)
    throttle = "%%%d" % jobs if jobs else ""
    return [(span * ARRAY_SPAN, index_ranges(indices) + throttle) for span, indices in sorted(spans.items())]


def submit(folder, task, script, batch, array, offset):
    """Submits one array job; returns its id."""
    argv = ["sbatch", "--parsable", "--job-name=vorbix-batch", "--array=" + array, "--output=%A_%a.out",
            "--ntasks=1", "--cpus-per-task=1", task, script, batch.path, str(offset)]
    try:
        done = subprocess.run(argv, cwd=folder, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    except FileNotFoundError:
        raise RunError("cannot run sbatch (the Debian package slurm-client)")
    if done.returncode != 0:
        raise RunError("sbatch: %s" % done.stderr.strip())
    job_id = done.stdout.strip().split(";")[0]
    with open(os.path.join(folder, "submitted"), "a") as f:
        f.write(job_id + "\n")
    return job_id


def run_slurm(batch, script, names, todo, jobs):
    """Submits the jobs without a result as array jobs (one per 1000 jobs of jobs.txt) and
    waits for them to end. Each task writes its Slurm output to BATCHDIR/slurm/JOBID_TASK.out."""
    folder = os.path.join(batch.path, "slurm")
    os.makedirs(folder, exist_ok=True)
    task = os.path.join(folder, "task.sh")
    with open(task, "w") as f:
        f.write(SLURM_TASK)
    os.chmod(task, 0o755)
    position = {name: i for i, name in enumerate(names)}
    job_ids = [submit(folder, task, script, batch, array, offset)
               for offset, array in arrays(sorted(position[name] for name in todo), jobs)]
    print("submitted Slurm job %s (%d tasks); waiting for it (Ctrl-C stops the waiting, not the job)"
          % (" ".join(job_ids), len(todo)), flush=True)
    try:
        while not all(slurm_finished(job_id) for job_id in job_ids):
            time.sleep(2)
    except KeyboardInterrupt:
        ids = " ".join(job_ids)
        raise RunError("stopped waiting; Slurm job %s goes on (scancel %s stops it)" % (ids, ids))


def run(batch_path, script, jobs=None, hosts=None, slurm=False):
    """Runs the batch's jobs that have no result; returns 0 when every job has one."""
    batch = Batch(batch_path)
    names = batch.job_names()
    check_no_slurm_job(batch)
    write_json(batch.tools_file, toolbox.for_run(os.path.dirname(script)))
    for name in names:  # markers of jobs that an earlier run left behind when it was stopped
        if not batch.has_result(name) and batch.is_running(name):
            os.remove(os.path.join(batch.job_dir(name), RUNNING))
    todo = [name for name in names if not batch.has_result(name)]
    if not todo:
        print("all %d jobs have a result" % len(names))
        return 0
    print("%d of %d jobs to run" % (len(todo), len(names)), flush=True)
    with Progress(batch, names):
        if slurm:
            run_slurm(batch, script, names, todo, jobs)
        else:
            run_parallel(batch, script, todo, jobs or len(os.sched_getaffinity(0)), hosts)
    missing = [name for name in names if not batch.has_result(name)]
    for name in missing:
        print("no result: %s" % name, file=sys.stderr)
    return 1 if missing else 0
