"""The layout of a batch folder and of its job folders.

BATCHDIR/batch.json   the plan: the manifest it came from and every job's settings
BATCHDIR/jobs.txt     the job names, one a line, in the order of the plan
BATCHDIR/tools.json   the binaries the last `run` found, and whether they write --stats
BATCHDIR/jobs/NAME/   one job: problem.cnf, problem.txt, problem.clauses, job.json; after its
                      run problem.res.cnf, the tools' output and result.json
"""
import json
import os
import re

# Job names are made by the plan from manifest values; only these characters reach a path.
SAFE_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*\Z")
ROOT = "problem"        # the problem's root name inside its job folder
RESULT = "result.json"  # written last, by a job that ran to its end
RUNNING = "running"     # present while a job runs


class BatchError(Exception):
    """A fault of the batch that vorbix-batch reports with its message."""


def safe_part(text):
    """text fit to stand in a file name: every character other than a letter, a digit, '.',
    '_' and '-' becomes '_', and leading dots and dashes are dropped."""
    part = re.sub(r"[^A-Za-z0-9._-]", "_", text).lstrip(".-_")
    return part or "x"


def write_json(path, data):
    """Writes data as JSON to a temporary file beside path and renames it over path, so that a
    reader sees the old file or the whole new one."""
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    os.replace(tmp, path)


def read_json(path):
    with open(path) as f:
        return json.load(f)


class Batch:
    """A batch folder made by `plan`."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.plan_file = os.path.join(self.path, "batch.json")
        self.jobs_file = os.path.join(self.path, "jobs.txt")
        self.tools_file = os.path.join(self.path, "tools.json")

    def check_planned(self):
        if not os.path.isfile(self.plan_file) or not os.path.isfile(self.jobs_file):
            raise ValueError("%s is no batch folder (made by vorbix-batch plan)" % self.path)

    def job_names(self):
        """The job names of jobs.txt, in order; a name that could leave the jobs folder is refused."""
        self.check_planned()
        with open(self.jobs_file) as f:
            names = [line.strip() for line in f if line.strip()]
        for name in names:
            if not SAFE_NAME.match(name):
                raise ValueError("%s: unsafe job name %r" % (self.jobs_file, name))
        return names

    def job_dir(self, name):
        if not SAFE_NAME.match(name):
            raise ValueError("unsafe job name %r" % name)
        return os.path.join(self.path, "jobs", name)

    def has_result(self, name):
        return os.path.isfile(os.path.join(self.job_dir(name), RESULT))

    def is_running(self, name):
        return os.path.isfile(os.path.join(self.job_dir(name), RUNNING))
