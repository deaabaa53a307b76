"""A one-node Slurm cluster on this machine: munged with a key and socket of its own,
slurmctld and slurmd, configured for localhost in a folder of the caller's, and stopped again
however the caller ends (the daemons die with it: PR_SET_PDEATHSIG). The tests use it; run as
a script (as root), it keeps a cluster up until Ctrl-C, for trying `vorbix-batch run --slurm`."""
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1


class ClusterUnavailable(Exception):
    """The daemons cannot start here; the message says why."""


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(no log)"


SLURM_CONF = """\
ClusterName=vorbixtest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld_port}
SlurmdPort={slurmd_port}
SlurmUser={user}
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={socket}
StateSaveLocation={dir}/state
SlurmdSpoolDir={dir}/spool
SlurmctldPidFile={dir}/slurmctld.pid
SlurmdPidFile={dir}/slurmd.pid
SlurmctldLogFile={dir}/slurmctld.log
SlurmdLogFile={dir}/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdParameters=config_overrides
MailProg=/bin/true
PlugStackConfig={dir}/plugstack.conf
NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} State=UNKNOWN
PartitionName=test Nodes={host} Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
"""


class Cluster:
    """up() starts the daemons and returns the environment (SLURM_CONF) in which Slurm's
    commands reach them, or raises ClusterUnavailable having stopped what it started; down()
    stops them."""

    def __init__(self, folder):
        self.dir = folder
        self.procs = []

    def start(self, name, argv, ready, log):
        """Starts a daemon in the foreground and waits up to 30 s for ready() to hold."""
        out = open(os.path.join(self.dir, name + ".out"), "w")
        try:
            proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    env=self.env, preexec_fn=die_with_parent)
        except OSError as e:
            raise ClusterUnavailable("cannot start %s: %s" % (name, e))
        self.procs.append((name, proc))
        for _ in range(300):
            if ready():
                return
            if proc.poll() is not None:
                raise ClusterUnavailable("%s ended with status %d:\n%s%s" % (name, proc.returncode, tail(out.name),
                                                                             tail(log) if log else ""))
            time.sleep(0.1)
        raise ClusterUnavailable("%s did not become ready in 30 s:\n%s" % (name, tail(log or out.name)))

    def up(self):
        for program in ("munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"):
            if shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin") is None:
                raise ClusterUnavailable("%s is not installed (Debian packages slurm-wlm and munge)" % program)
        if os.geteuid() != 0:
            raise ClusterUnavailable("slurmd needs root to start jobs, and this test runs as uid %d" % os.geteuid())
        try:
            return self.bring_up()
        except BaseException:
            self.down()
            raise

    def bring_up(self):
        d = self.dir
        for sub in ("state", "spool", "munge"):
            os.makedirs(os.path.join(d, sub), mode=0o700, exist_ok=True)
        sock = os.path.join(d, "munge", "munge.socket")
        key = os.path.join(d, "munge", "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        open(os.path.join(d, "plugstack.conf"), "w").close()
        host = socket.gethostname().split(".")[0]
        conf = os.path.join(d, "slurm.conf")
        with open(conf, "w") as f:
            f.write(SLURM_CONF.format(host=host, dir=d, socket=sock, cpus=os.cpu_count() or 1,
                                      user="root", ctld_port=free_port(), slurmd_port=free_port()))
        self.env = dict(os.environ, SLURM_CONF=conf, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
        self.start("munged", ["munged", "--foreground", "--force", "--socket=" + sock, "--key-file=" + key,
                              "--pid-file=" + os.path.join(d, "munge", "munged.pid"),
                              "--log-file=" + os.path.join(d, "munge", "munged.log"),
                              "--seed-file=" + os.path.join(d, "munge", "munged.seed")],
                   lambda: os.path.exists(sock), os.path.join(d, "munge", "munged.log"))
        self.start("slurmctld", ["slurmctld", "-D", "-i", "-f", conf], self.controller_up,
                   os.path.join(d, "slurmctld.log"))
        self.start("slurmd", ["slurmd", "-D", "-f", conf, "-N", host], self.node_idle, os.path.join(d, "slurmd.log"))
        return self.env

    def query(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)

    def controller_up(self):
        return self.query(["sinfo", "--noheader"]).returncode == 0

    def node_idle(self):
        states = self.query(["sinfo", "--noheader", "--format=%T"]).stdout.split()
        return bool(states) and all(s.rstrip("*") == "idle" for s in states)

    def down(self):
        """Stops every daemon that was started, the last first: SIGTERM, then SIGKILL after 10 s."""
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []

    def logs(self):
        return "".join("--- %s\n%s" % (n, tail(os.path.join(self.dir, n))) for n in
                       ("slurmctld.log", "slurmd.log", os.path.join("munge", "munged.log")))


def main(argv):
    """Keeps a cluster up in FOLDER until Ctrl-C or SIGTERM, for trying `run --slurm` by hand."""
    if len(argv) != 2:
        print("usage: %s FOLDER   (as root)" % argv[0], file=sys.stderr)
        return 2
    folder = os.path.abspath(argv[1])
    os.makedirs(folder, exist_ok=True)
    cluster = Cluster(folder)
    try:
        env = cluster.up()
    except ClusterUnavailable as e:
        print("the one-node Slurm cluster cannot start here: %s" % e, file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(0))
    print("one-node Slurm cluster up; in another shell: export SLURM_CONF=%s" % env["SLURM_CONF"], flush=True)
    print("Ctrl-C stops it", flush=True)
    try:
        while True:
            signal.pause()
    except KeyboardInterrupt:
        pass
    finally:
        cluster.down()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
