"""Checks the closed forms of zelvar-cli's formula action with the real tools.

Usage:
  check_formulas.py python MODULE CSV
      imports the Python module and evaluates its six functions on the CSV's
      times, as a numpy array and as single floats;
  check_formulas.py sympy MODULE CSV C1 C2 C3 VC1_0
      evaluates the SymPy expressions there, and checks that they
      differentiate and integrate as the circuit's capacitors do:
      C1 VC1' = -IL1, C2 VC2' = IL2 - IL3, C3 VC3' = IL3, and
      the integral of IL3 from 0 to the window's end is C3 VC3 there.

Prints one line per figure, each relative to the waveform's peak in the CSV;
the exit status is 1 when a figure is above its bound (1e-12 for the values,
1e-10 for the derivatives and integrals), 0 otherwise.
"""
import runpy
import sys
import types

import numpy

NAMES = ["vc1", "vc2", "vc3", "il1", "il2", "il3"]


def load(path):
    """The written module's functions, run as Python runs a file of its own."""
    return types.SimpleNamespace(**runpy.run_path(path, run_name="waveforms"))


def relative(error, peak):
    """The largest error over the peak; 0 for a waveform that is 0 throughout when the error is 0 too."""
    error = float(numpy.max(numpy.abs(error)))
    if peak == 0.0:
        return 0.0 if error == 0.0 else float("inf")
    return error / peak


class Figures:
    def __init__(self):
        self.failed = False

    def report(self, name, figure, bound):
        print(f"{name}: {figure:.3e} of the peak (bound {bound:g})")
        self.failed = self.failed or not figure <= bound


def check_python(module, times, columns, peaks, figures):
    for name, column, peak in zip(NAMES, columns, peaks):
        function = getattr(module, name)
        values = function(times)
        assert isinstance(values, numpy.ndarray) and values.shape == times.shape, name
        figures.report(name, relative(values - column, peak), 1e-12)
        # A float gives a float, the array's element.
        for k in (0, len(times) // 2, len(times) - 1):
            single = function(float(times[k]))
            assert float(single) == float(values[k]), (name, k, single, values[k])


def check_sympy(module, times, columns, peaks, capacitors, initial, figures):
    import sympy

    t = module.t
    expressions = [getattr(module, name.upper()) for name in NAMES]
    evaluate = [sympy.lambdify(t, expression, "numpy") for expression in expressions]
    for name, function, column, peak in zip(NAMES, evaluate, columns, peaks):
        figures.report(name, relative(function(times) - column, peak), 1e-12)

    vc1, vc2, vc3, il1, il2, il3 = expressions
    c1, c2, c3 = (sympy.Float(c, 17) for c in capacitors)
    laws = [
        ("C1 VC1' + IL1", c1 * sympy.diff(vc1, t) + il1, peaks[3]),
        ("C2 VC2' - IL2 + IL3", c2 * sympy.diff(vc2, t) - il2 + il3, max(peaks[4], peaks[5])),
        ("C3 VC3' - IL3", c3 * sympy.diff(vc3, t) - il3, peaks[5]),
    ]
    for name, law, peak in laws:
        residual = sympy.lambdify(t, law, "numpy")(times)
        figures.report(name, relative(residual, peak), 1e-10)
    end = sympy.Float(repr(float(times[-1])), 17)
    charge = sympy.integrate(il3, (t, 0, end))
    figures.report("integral of IL3 - C3 VC3", relative(float(charge - c3 * vc3.subs(t, end)), peaks[5] * float(end)), 1e-10)
    charge = sympy.integrate(il1, (t, 0, end))
    figures.report("integral of IL1 - C1 (VC1(0) - VC1)",
                   relative(float(charge - c1 * (sympy.Float(initial, 17) - vc1.subs(t, end))), peaks[3] * float(end)),
                   1e-10)


def main(argv):
    form, module_path, csv_path = argv[1:4]
    table = numpy.loadtxt(csv_path, delimiter=",", skiprows=1, ndmin=2)
    times = table[:, 0]
    columns = [table[:, k] for k in range(1, 7)]
    peaks = [float(numpy.max(numpy.abs(column))) for column in columns]
    module = load(module_path)
    figures = Figures()
    if form == "python":
        check_python(module, times, columns, peaks, figures)
    else:
        check_sympy(module, times, columns, peaks, argv[4:7], argv[7], figures)
    return 1 if figures.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
