"""The Zelvar magnifier's network, solved independently of the program in
many digits (mpmath): the references of the tests of the sensitivities and
of the viewer's digits.

The network's equations in the state y = (VC1, VC2, VC3, I1, I2, I3):

    L1*I1' + M*I2' = VC1 - R1*I1        C1*VC1' = -I1
    M*I1' + L2*I2' = -VC2 - R2*I2       C2*VC2' = I2 - I3
    L3*I3'         = VC2 - VC3 - R3*I3  C3*VC3' = I3

with M = k12*sqrt(L1*L2), y(0) = (VC1(0), 0, 0, 0, 0, 0), solved through the
eigenvectors of y' = A*y.
"""
import mpmath
from mpmath import mp

ELEMENTS = ["C1", "L1", "R1", "C2", "L2", "R2", "C3", "L3", "R3", "k12"]


def response(c):
    """The eigenvalues of A and the state y(t) as a function of t, for the
    circuit c (mpf values by element name and "vc1"), in the working
    precision mp.dps."""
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

    return values, state
