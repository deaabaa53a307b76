"""The benchmark problems: a name, the vorbix-gen arguments that make the problem ('{circuits}'
stands for the ISCAS'89 netlist folder, ../shared/circuits) and the options of the vorbix run.
Circuit problems are k frames unrolled from the reset state; their free variables are the
latches after the last frame and their targets the reset unit clauses (all, or --targets N
chosen by the seed). They are the whole unrollings (--keep-all), as recorded before vorbix-gen
kept only the cone of influence by default, so that the record still holds their solutions and
counters. CPU times noted are rough, from one machine."""


def circuit(name, frames, *extra):
    return ["bench", "{circuits}/%s.bench" % name, "--frames", str(frames), "--keep-all"] + list(extra)


def random_cnf(variables, clauses, free, targets, seed, *extra):
    return ["random", "--vars", str(variables), "--clauses", str(clauses), "--k", "3", "--free", str(free),
            "--targets", str(targets), "--seed", str(seed)] + list(extra)


SUITE = [
    ("rand-40-100", random_cnf(40, 100, 0.5, 20, 3), []),           # 0.1 s
    ("s400-k5", circuit("s400", 5), []),                            # 0.1 s
    ("rand-150-600", random_cnf(150, 600, 0.2, 10, 7), []),         # 0.2 s
    ("s382-k8", circuit("s382", 8), []),                            # 0.4 s
    ("s298-k10", circuit("s298", 10), []),                          # 0.3 s
    ("s526-k8", circuit("s526", 8), []),                            # 0.5 s
    ("rand-70-200-e3000", random_cnf(70, 200, 0.5, 20, 6), ["e3000"]),  # stops at 3000 clauses
    ("s953-k8-t10", circuit("s953", 8, "--targets", "10", "--seed", "1"), []),  # 0.6 s
    ("s344-k3", circuit("s344", 3), []),                            # 0.5 s
    ("s1494-k8", circuit("s1494", 8), []),                          # 0.6 s
    ("s1488-k12", circuit("s1488", 12), []),                        # 1.3 s
    ("rand-70-200", random_cnf(70, 200, 0.5, 20, 6), []),           # 1.5 s
    ("s713-k4", circuit("s713", 4), []),                            # 1.8 s
    ("s953-k8", circuit("s953", 8), []),                            # 1.7 s
    ("s641-k5", circuit("s641", 5), []),                            # 4 s
    ("s1238-k2", circuit("s1238", 2), []),                          # 8 s
    ("s1196-k5", circuit("s1196", 5), []),                          # 16 s
    ("s1423-k2", circuit("s1423", 2), []),                          # 24 s
    ("s344-k26", circuit("s344", 26), []),                          # 55 s
]
