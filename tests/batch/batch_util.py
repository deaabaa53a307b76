"""What the batch tests share: the build folder's binaries (VORBIX_BUILD), a small manifest
and ways to run vorbix-batch and read its results."""
import csv
import os
import subprocess
import sys

BUILD = os.environ["VORBIX_BUILD"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BATCH = os.path.join(BUILD, "vorbix-batch")
sys.path.insert(0, BUILD)

# Eleven small jobs: s27 at 1 and 2 frames with all latches, each latch and two latches by
# seed, and the bundled example problem.
MANIFEST = """\
circuits = ["{source}/tests/check/circuits/s27.bench"]
problems = ["{source}/examples/small"]
frames = [1, 2]
targets = ["all", "each", {{count = 2, seed = 5}}]
[limits]
t = 60
"""


def write_manifest(folder, text=None, name="batch.toml"):
    """Writes text (default: MANIFEST for this source tree) as folder/name; returns its path."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(MANIFEST.format(source=SOURCE) if text is None else text)
    return path


def vorbix_batch(*args, env=None, check=True):
    """Runs vorbix-batch; fails the test with its output when it exits with another status than
    0 and check is set."""
    done = subprocess.run([BATCH] + list(args), capture_output=True, text=True, env=env, timeout=600)
    if check and done.returncode != 0:
        raise AssertionError("vorbix-batch %s: status %d\n%s%s" % (" ".join(args), done.returncode, done.stdout,
                                                                  done.stderr))
    return done


def read_csv(path):
    with open(path, newline="") as f:
        return {row["job"]: row for row in csv.DictReader(f)}
