#!/usr/bin/python3
"""The study's speed beside the numpy script that a user would write instead.

Runs the same cases, a lossy sweep of C2 at 100 points (the default circuit
with R1 = 3, R2 = 5, R3 = 2 ohms), as zelvar-cli's sweep on one worker and as
a vectorised numpy peer, both pinned to the same processor and taking turns
(so that both meet the same load of a shared machine), and prints both
rates, each from its shortest run, and their ratio. zelvar-cli's time is
the whole program's (start, rows, output); the rows are read after it. The peer takes the network's state matrices'
eigenvalues and residues for all cases at once, samples VC3 at the same 100
times, picks the same bracket around the largest sample, narrows it by the
same 24 golden-section steps and forms the six outputs at the peak; its VC3
at the peak is compared with Zelvar's.

Usage: bench/numpy_peer.py [--cli build/cli/zelvar-cli] [--cases 10000]
           [--cpu N] [--repeat 3] [--check]

With --check the run fails (status 1) unless the two agree to 1e-11 V (of
some 10 V): in double precision the last golden steps compare values that
differ in their 13th digit, so the peer's peak time may end some 1e-12 s
from Zelvar's. The rates are printed either way. Numpy runs on one thread (OpenBLAS and OpenMP
set to 1 before it loads). Debian: python3-numpy.
"""
import argparse
import os
import subprocess
import sys
import time

os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"
os.environ["MKL_NUM_THREADS"] = "1"

import numpy as np  # noqa: E402  (after the thread settings)

# The default circuit (the lossless 1:2:3 design) with losses in all three loops.
C1, L1, R1 = 1e-9, 1833.3333333333e-6, 3.0
L2, R2 = 83.3333333333e-3, 5.0
C3, L3, R3 = 10e-12, 100e-3, 2.0
K12, V0 = 0.6741998625, 1.0
TMIN, TMAX, POINTS = 0.0, 15e-6, 100
C2_FROM, C2_TO = 10e-12, 30e-12
GOLDEN = 0.381966


def sweep_values(count):
    """C2 of each case, as the sweep forms it: FROM + i*(TO - FROM)/(COUNT - 1)."""
    return C2_FROM + np.arange(count) * (C2_TO - C2_FROM) / (count - 1)


def state_matrices(c2):
    """A of x' = A x for x = (VC1, IL1, IL2, VC2, IL3, VC3), one per case."""
    n = c2.size
    m = K12 * np.sqrt(L1 * L2)
    det = L1 * L2 - m * m
    a = np.zeros((n, 6, 6))
    a[:, 0, 1] = -1 / C1
    # The coupled coils: [L1 -M; -M L2] (IL1', IL2') = (VC1 - R1 IL1, -R2 IL2 - VC2).
    a[:, 1, 0] = L2 / det
    a[:, 1, 1] = -L2 * R1 / det
    a[:, 1, 2] = -m * R2 / det
    a[:, 1, 3] = -m / det
    a[:, 2, 0] = m / det
    a[:, 2, 1] = -m * R1 / det
    a[:, 2, 2] = -L1 * R2 / det
    a[:, 2, 3] = -L1 / det
    a[:, 3, 2] = 1 / c2
    a[:, 3, 4] = -1 / c2
    a[:, 4, 3] = 1 / L3
    a[:, 4, 4] = -R3 / L3
    a[:, 4, 5] = -1 / L3
    a[:, 5, 4] = 1 / C3
    return a


def peer(count):
    """The peaks of all cases: (VC3 at the peak, peak times, the six outputs there)."""
    c2 = sweep_values(count)
    lam, vec = np.linalg.eig(state_matrices(c2))
    x0 = np.zeros((count, 6))
    x0[:, 0] = V0
    weights = np.linalg.solve(vec, x0[:, :, None].astype(complex))[:, :, 0]
    vc3_residues = vec[:, 5, :] * weights  # VC3(t) = sum_k r_k e^(lam_k t)

    def vc3(t):  # t: (count, m)
        return np.einsum("nk,nkm->nm", vc3_residues, np.exp(lam[:, :, None] * t[:, None, :])).real

    step = (TMAX - TMIN) / (POINTS - 1)
    times = TMIN + step * np.arange(POINTS)
    samples = np.abs(vc3(np.broadcast_to(times, (count, POINTS))))
    g = np.argmax(samples, axis=1)
    rows = np.arange(count)
    inner = (g > 0) & (g < POINTS - 1)
    left = inner & (samples[rows, np.maximum(g - 1, 0)] > samples[rows, np.minimum(g + 1, POINTS - 1)])
    start = np.where(g == 0, 0, np.where(g == POINTS - 1, POINTS - 2, np.where(left, g - 1, g)))
    a = times[start]
    b = times[start + 1]
    x1 = a + GOLDEN * (b - a)
    x2 = x1 + GOLDEN * (b - x1)
    f = np.abs(vc3(np.stack([x1, x2], axis=1)))
    f1, f2 = f[:, 0], f[:, 1]
    for _ in range(24):
        right = f1 < f2
        a = np.where(right, x1, a)
        b = np.where(right, b, x2)
        new_x1 = np.where(right, x2, a + GOLDEN * (b - a))
        new_x2 = np.where(right, b - GOLDEN * (b - a), x1)
        x1, x2 = new_x1, new_x2
        f = np.abs(vc3(np.stack([x1, x2], axis=1)))
        f1, f2 = f[:, 0], f[:, 1]
    peak = (a + b) / 2
    state = np.einsum("nik,nk->ni", vec, weights * np.exp(lam * peak[:, None])).real
    return state[:, 5], peak, state


def zelvar(cli, count):
    """Zelvar's rows of the same sweep on one worker, as zelvar-cli writes them."""
    command = [cli, "--R1", "3", "--R2", "5", "--R3", "2", "--jobs", "1",
               "sweep", "C2", "10e-12", "30e-12", str(count)]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def vc3_of_rows(rows):
    """VC3 at each peak, from zelvar-cli's rows."""
    out = rows.splitlines()
    column = out[0].split(",").index("vc3_V")
    return np.array([float(line.split(",")[column]) for line in out[1:]])


def best_times(runs, repeat):
    """The shortest time of each run and its result, the runs taking turns so
    that each meets the same load of a shared machine."""
    best = [None] * len(runs)
    results = [None] * len(runs)
    for _ in range(repeat):
        for k, run in enumerate(runs):
            start = time.perf_counter()
            results[k] = run()
            elapsed = time.perf_counter() - start
            best[k] = elapsed if best[k] is None else min(best[k], elapsed)
    return best, results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "zelvar-cli"))
    parser.add_argument("--cases", type=int, default=10000)
    parser.add_argument("--cpu", type=int, default=None, help="the processor to pin both to (default: the last allowed)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--check", action="store_true", help="fail unless VC3 agrees to 1e-11 V")
    args = parser.parse_args()

    cpu = args.cpu if args.cpu is not None else max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})  # this process, numpy, and zelvar-cli, which inherits it
    (zelvar_time, peer_time), (rows, (peer_vc3, _, _)) = best_times(
        [lambda: zelvar(args.cli, args.cases), lambda: peer(args.cases)], args.repeat)
    zelvar_vc3 = vc3_of_rows(rows)
    difference = float(np.max(np.abs(zelvar_vc3 - peer_vc3)))
    median = float(np.median(np.abs(zelvar_vc3 - peer_vc3)))

    print(f"{args.cases} cases of a lossy C2 sweep at {POINTS} points, one core (CPU {cpu}), best of {args.repeat}")
    print(f"zelvar-cli --jobs 1: {zelvar_time:.3f} s, {args.cases / zelvar_time:,.0f} cases/s "
          "(the whole program: start, rows, output)")
    print(f"numpy peer:          {peer_time:.3f} s, {args.cases / peer_time:,.0f} cases/s")
    print(f"zelvar / numpy:      {peer_time / zelvar_time:.2f}")
    print(f"largest |VC3| difference at the peak: {difference:.2g} V, median {median:.2g} V")
    if args.check and not difference <= 1e-11:
        print("the peer and Zelvar disagree", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
