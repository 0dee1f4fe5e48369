#!/usr/bin/env python3
"""The sensitivities of a circuit from an independent model in 40 digits
(tests/support/network_reference.py). The peak is the turning point of VC3
(I3 = 0) next to the largest |VC3| of the plot's samples; the natural
frequencies are the positive imaginary parts of the eigenvalues. Each
derivative is a central difference with a step of 1e-12 of the element (of
sqrt(L/C) of its loop for a loss resistance at 0), whose error is far below
the 17 digits that zelvar-cli writes.

Usage: sensitivity_reference.py NAME=VALUE...   (the circuit; missing ones
are the default circuit's). Prints one line per element:
NAME KIND S_vc3 S_energy S_tpeak S_omega1 S_omega2 S_omega3, where KIND is
normalized ((x/q)*dq/dx) or absolute (dq/dx for an element at 0).
"""
import pathlib
import sys

import mpmath
from mpmath import mp, mpf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from network_reference import ELEMENTS, response  # noqa: E402

mp.dps = 40

DEFAULT = {
    "C1": "1e-9", "L1": "1833.3333333333e-6", "R1": "0", "C2": "21.3333333333e-12", "L2": "83.3333333333e-3",
    "R2": "0", "C3": "10e-12", "L3": "100e-3", "R3": "0", "k12": "0.6741998625", "vc1": "1", "tmin": "0",
    "tmax": "15e-6", "points": "100",
}


def quantities(c, start=None):
    """|VC3|, energy in C3 (%), the peak time and the three frequencies."""
    values, state = response(c)
    C1, C3, L3, R3 = c["C1"], c["C3"], c["L3"], c["R3"]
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
