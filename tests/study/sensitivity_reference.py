#!/usr/bin/env python3
"""The sensitivities of a circuit from an independent model in 40 digits.

The network's equations in the state y = (VC1, VC2, VC3, I1, I2, I3):

    L1*I1' + M*I2' = VC1 - R1*I1        C1*VC1' = -I1
    M*I1' + L2*I2' = -VC2 - R2*I2       C2*VC2' = I2 - I3
    L3*I3'         = VC2 - VC3 - R3*I3  C3*VC3' = I3

with M = k12*sqrt(L1*L2), y(0) = (VC1(0), 0, 0, 0, 0, 0), solved through the
eigenvectors of y' = A*y. The peak is the turning point of VC3 (I3 = 0)
next to the largest |VC3| of the plot's samples; the natural frequencies
are the positive imaginary parts of the eigenvalues. Each derivative is a
central difference with a step of 1e-12 of the element (of sqrt(L/C) of
its loop for a loss resistance at 0), whose error is far below the 17
digits that zelvar-cli writes.

Usage: sensitivity_reference.py NAME=VALUE...   (the circuit; missing ones
are the default circuit's). Prints one line per element:
NAME KIND S_vc3 S_energy S_tpeak S_omega1 S_omega2 S_omega3, where KIND is
normalized ((x/q)*dq/dx) or absolute (dq/dx for an element at 0).
"""
import sys

import mpmath
from mpmath import mp, mpf

mp.dps = 40

ELEMENTS = ["C1", "L1", "R1", "C2", "L2", "R2", "C3", "L3", "R3", "k12"]
DEFAULT = {
    "C1": "1e-9", "L1": "1833.3333333333e-6", "R1": "0", "C2": "21.3333333333e-12", "L2": "83.3333333333e-3",
    "R2": "0", "C3": "10e-12", "L3": "100e-3", "R3": "0", "k12": "0.6741998625", "vc1": "1", "tmin": "0",
    "tmax": "15e-6", "points": "100",
}


def quantities(c, start=None):
    """|VC3|, energy in C3 (%), the peak time and the three frequencies."""
    C1, L1, R1, C2, L2, R2, C3, L3, R3, k = (c[n] for n in ELEMENTS)
    M = k * mpmath.sqrt(L1 * L2)
    # I' from the inductance matrix, VC' from the capacitors.
    det = L1 * L2 - M * M
    a = mpmath.zeros(6, 6)
    # d(I1, I2)/dt = inverse([[L1, M], [M, L2]]) * (VC1 - R1*I1, -VC2 - R2*I2)
    inv = [[L2 / det, -M / det], [-M / det, L1 / det]]
    drive = [{0: 1, 3: -R1}, {1: -1, 4: -R2}]
    for row in range(2):
        for col in range(2):
            for state, factor in drive[col].items():
                a[3 + row, state] += inv[row][col] * factor
    a[5, 1] = 1 / L3
    a[5, 2] = -1 / L3
    a[5, 5] = -R3 / L3
    a[0, 3] = -1 / C1
    a[1, 4] = 1 / C2
    a[1, 5] = -1 / C2
    a[2, 5] = 1 / C3
    values, vectors = mp.eig(a)
    coefficients = mpmath.lu_solve(vectors, mpmath.matrix([c["vc1"], 0, 0, 0, 0, 0]))

    def state(t):
        return [sum(vectors[i, j] * coefficients[j] * mpmath.exp(values[j] * t) for j in range(6)).real
                for i in range(6)]

    if start is None:
        # The plot's samples, as the peak search starts from them.
        n = int(c["points"])
        times = [c["tmin"] + (c["tmax"] - c["tmin"]) * i / (n - 1) for i in range(n)]
        start = max(times, key=lambda t: abs(state(t)[2]))
    # Newton's iteration on I3 = 0, its slope from the branch R3-L3.
    t = start
    for _ in range(100):
        y = state(t)
        step = y[5] / ((y[1] - y[2] - R3 * y[5]) / L3)
        t -= step
        if abs(step) < abs(t) * mpf("1e-38"):
            break
    vc3 = state(t)[2]
    omegas = sorted(v.imag for v in values if v.imag > 0)
    energy = vc3 * vc3 * C3 / (C1 * c["vc1"] ** 2) * 100
    return [abs(vc3), energy, t] + omegas, t


def main():
    texts = dict(DEFAULT)
    for argument in sys.argv[1:]:
        name, value = argument.split("=", 1)
        texts[name] = value
    circuit = {name: mpf(text) for name, text in texts.items()}
    nominal, peak = quantities(circuit)
    loops = {"R1": ("L1", "C1"), "R2": ("L2", "C2"), "R3": ("L3", "C3")}
    for name in ELEMENTS:
        x = circuit[name]
        if x != 0:
            h = abs(x) * mpf("1e-12")
        elif name in loops:
            h = mpmath.sqrt(circuit[loops[name][0]] / circuit[loops[name][1]]) * mpf("1e-12")
        else:
            h = mpf("1e-12")
        up = dict(circuit, **{name: x + h})
        down = dict(circuit, **{name: x - h})
        f_up, _ = quantities(up, peak)
        f_down, _ = quantities(down, peak)
        line = [name, "normalized" if x != 0 else "absolute"]
        for q in range(6):
            derivative = (f_up[q] - f_down[q]) / (2 * h)
            line.append(mpmath.nstr(derivative * x / nominal[q] if x != 0 else derivative, 25))
        print(" ".join(line))


if __name__ == "__main__":
    main()
