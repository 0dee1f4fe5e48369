#!/usr/bin/env python3
"""Tests of the layer check on small fixture trees: a tree that keeps the
layers passes (includes beside the file and in angle brackets among them),
and each kind of wrong include fails with its line, in any form that names
a file of another layer.

Usage: check_layers_test.py CHECK_LAYERS_PY
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

GOOD = {
    "core/extended.h": "#pragma once\n#include <cmath>\n",
    "app/shell/formats.h": '#include "core/extended.h"\n',
    "analysis/analysis_state.h": '#include "app/shell/formats.h"\n#include "core/extended.h"\n',
    "plot/plot.cpp": '#include "plot/plot.h"\n#include "analysis/analysis_state.h"\n',
    "app/main_window.cpp": '#include <QWidget>\n#include "plot/plot.h"\n#include "app/shell/formats.h"\n',
    "tests/plot/plot_test.cpp": '#include "app/main_window.h"\n',
    "study/study.cpp": '#include "plot/plot.h"\n#include <unistd.h>\n',
    "study/figure/study_figure.cpp": '#include <QWidget>\n#include "study/study.h"\n',
    "optimize/optimizer.h": '#pragma once\n#include "plot/plot.h"\n',
    # Beside the including file, and under the root in angle brackets.
    "plot/scales.h": "#pragma once\n",
    "plot/peak.h": '#include "scales.h"\n#include <analysis/analysis_state.h>\n#include "../core/extended.h"\n',
}

# Each case: the file added to the good tree, and the text its failure names.
BAD = [
    ("analysis/expansion.cpp", '#include "plot/plot.h"\n', "analysis/expansion.cpp:1: analysis may not include plot/plot.h"),
    ("core/canvas.h", '#include "app/shell/window_port.h"\n', "core/canvas.h:1: core may not include app/shell/window_port.h"),
    ("app/shell/log.cpp", '\n#include "app/main_window.h"\n', "app/shell/log.cpp:2: app/shell may not include app/main_window.h"),
    ("gj/gj.cpp", '#include "core/extended.h"\n#include "analysis/analysis_state.h"\n', "gj/gj.cpp:2: gj may not include"),
    ("plot/plot.h", "#include <QColor>\n", "plot/plot.h:1: Qt header <QColor> in the Qt-free layer plot"),
    ("widgets/x.cpp", "\n", "widgets/x.cpp: not in any layer"),
    ("study/study_run.cpp", "#include <QString>\n", "study/study_run.cpp:1: Qt header <QString> in the Qt-free layer study"),
    ("study/figure/x.cpp", '#include "cli/cli_study.h"\n', "study/figure/x.cpp:1: study/figure may not include cli/cli_study.h"),
    # Every form of an include is judged by the file it names.
    ("analysis/a.cpp", '#include "../optimize/optimizer.h"\n',
     "analysis/a.cpp:1: analysis may not include ../optimize/optimizer.h (optimize/optimizer.h, layer optimize)"),
    ("analysis/b.cpp", "#include <optimize/optimizer.h>\n",
     "analysis/b.cpp:1: analysis may not include optimize/optimizer.h (layer optimize)"),
    ("analysis/c.cpp", "#include <plot/missing.h>\n",
     "analysis/c.cpp:1: analysis may not include plot/missing.h (layer plot)"),
    ("app/shell/d.cpp", '#include "../main_window.h"\n',
     "app/shell/d.cpp:1: app/shell may not include ../main_window.h (app/main_window.h, layer app)"),
    ("plot/e.cpp", '#include "../optimize/../optimize/optimizer.h"\n',
     "plot/e.cpp:1: plot may not include ../optimize/../optimize/optimizer.h (optimize/optimizer.h, layer optimize)"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def run(root):
    return subprocess.run([sys.executable, CHECK, str(root)], capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory) / "good"
        write_tree(root, GOOD)
        result = run(root)
        if result.returncode != 0 or result.stderr:
            print(f"FAIL: the good tree was refused:\n{result.stderr}")
            failures += 1
    for name, text, expected in BAD:
        with tempfile.TemporaryDirectory() as directory:
            root = pathlib.Path(directory)
            write_tree(root, GOOD)
            write_tree(root, {name: text})
            result = run(root)
            if result.returncode != 1 or expected not in result.stderr:
                print(f"FAIL: {name}: exit {result.returncode}, wanted 1 and '{expected}' in:\n{result.stderr}")
                failures += 1
    print("check_layers_test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
