"""The same batch on a one-node Slurm cluster started by this test (run --slurm) and with GNU
parallel: both reports agree on every verdict, counter and solution. Exits with status 77
(skipped) and says why when the daemons cannot start here."""
import os
import sys
import tempfile

from batch_util import read_csv, vorbix_batch, write_manifest
from slurm_cluster import Cluster, ClusterUnavailable

SKIPPED = 77
AGREE = ("problem", "engine", "verdict", "exit_status", "removable", "unremovable", "solution_clauses", "check",
         "solution_sha256")


def run_batch(folder, manifest, name, run_args, env=None):
    batch = os.path.join(folder, name)
    vorbix_batch("plan", manifest, batch)
    vorbix_batch("run", batch, *run_args, env=env)
    csv_path = os.path.join(folder, name + ".csv")
    done = vorbix_batch("report", batch, "--csv", csv_path)
    print(done.stdout.splitlines()[-2])
    return read_csv(csv_path)


def main():
    with tempfile.TemporaryDirectory() as folder:
        manifest = write_manifest(folder)
        cluster = Cluster(os.path.join(folder, "cluster"))
        os.mkdir(cluster.dir)
        try:
            env = cluster.up()
        except ClusterUnavailable as e:
            print("SKIPPED: the one-node Slurm cluster cannot start here: %s" % e)
            return SKIPPED
        try:
            print("one-node Slurm cluster up in %s" % cluster.dir)
            slurm = run_batch(folder, manifest, "slurm", ["--slurm", "--jobs", "2"], env)
            tasks = os.listdir(os.path.join(folder, "slurm", "slurm"))
        except BaseException:
            print(cluster.logs())
            raise
        finally:
            cluster.down()
        print("Slurm stopped; the same batch with GNU parallel")
        parallel = run_batch(folder, manifest, "parallel", ["--jobs", "2"])
    assert len(slurm) == 11, slurm.keys()
    assert sum(1 for t in tasks if t.endswith(".out")) == 11, tasks
    assert slurm.keys() == parallel.keys()
    for job in slurm:
        assert slurm[job]["verdict"] == "finished" and slurm[job]["check"] == "verified", slurm[job]
        for key in AGREE:
            assert slurm[job][key] == parallel[job][key], (job, key, slurm[job][key], parallel[job][key])
    print("both reports agree on all %d jobs" % len(slurm))
    return 0


if __name__ == "__main__":
    sys.exit(main())
