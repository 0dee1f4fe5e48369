#!/usr/bin/env python3
"""The six outputs of circuits at given times from an independent model in
60 digits (tests/support/network_reference.py), as the viewer shows them:
volts and amperes, with Zelvar's orientation of each (VC2, VC3, I2 and I3
count the other way round from the reference's state).

Usage: waveform_reference.py < CIRCUITS, one circuit per line:
    C1 L1 R1 C2 L2 R2 C3 L3 R3 k12 VC1(0) t1 t2 ...
Prints one line per circuit: for each time the six outputs VC1 VC2 VC3 IL1
IL2 IL3, 30 significant digits each.
"""
import pathlib
import sys

import mpmath
from mpmath import mp, mpf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from network_reference import ELEMENTS, response  # noqa: E402

mp.dps = 60
ORIENTATION = [1, -1, -1, 1, -1, -1]


def main():
    for line in sys.stdin:
        numbers = [mpf(word) for word in line.split()]
        if not numbers:
            continue
        circuit = dict(zip(ELEMENTS + ["vc1"], numbers[:11]))
        _, state = response(circuit)
        words = []
        for t in numbers[11:]:
            y = state(t)
            words += [mpmath.nstr(sign * value, 30) for sign, value in zip(ORIENTATION, y)]
        print(" ".join(words))


if __name__ == "__main__":
    main()
