"""Finds the vorbix binaries a batch runs: next to vorbix-batch first, then on PATH."""
import os
import shutil
import subprocess

from vorbix_batch.batchdir import BatchError


class ToolError(BatchError):
    pass


def find(home, name):
    """The absolute path of binary name, from home (vorbix-batch's folder) or PATH."""
    beside = os.path.join(home, name)
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    found = shutil.which(name)
    if found is None:
        raise ToolError("cannot find %s next to %s or on PATH" % (name, home))
    return os.path.abspath(found)


def writes_stats(binary):
    """Whether binary takes --stats=FILE: its help text names the option."""
    try:
        done = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=30,
                              stdin=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return "--stats" in done.stdout + done.stderr


def for_run(home):
    """What the jobs of a run use: the paths of vorbix and vorbix-check, whether each writes
    --stats, and GNU time, which measures each run."""
    vorbix, check = find(home, "vorbix"), find(home, "vorbix-check")
    time = shutil.which("time", path="/usr/bin:/bin") or shutil.which("time")
    if time is None:
        raise ToolError("cannot find GNU time (/usr/bin/time, the Debian package time)")
    return {"vorbix": vorbix, "vorbix_stats": writes_stats(vorbix),
            "vorbix_check": check, "check_stats": writes_stats(check), "time": time}
