#!/usr/bin/env python3
"""Checks that every #include of the program's sources points down the
layers: from a folder only to the folders it may use, never up. Each include
is resolved to the file it names (beside the including file, or under the
root, in either form of #include) before it is judged, so that neither
"../optimize/optimizer.h" nor <optimize/optimizer.h> passes where
"optimize/optimizer.h" would not.

Usage: check_layers.py [ROOT]   (ROOT defaults to the project's root)
Exit status 0 when every include keeps the layers, 1 with one line per wrong
include otherwise.
"""
import os
import pathlib
import re
import sys

# Each folder and the folders below it that it may include from, bottom first.
# A subfolder is a layer of its own: app/shell lies far below app.
ALLOWED = {
    "core": [],
    "app/shell": ["core"],
    "gj": ["core"],
    "analysis": ["core", "app/shell", "gj"],
    "plot": ["core", "app/shell", "analysis"],
    "export": ["core", "app/shell", "analysis"],
    "optimize": ["core", "app/shell", "analysis", "plot"],
    "circuit": ["core", "app/shell", "analysis", "plot", "export", "study"],
    "exchange": ["core", "app/shell", "analysis", "plot", "export", "circuit"],
    "study": ["core", "app/shell", "analysis", "plot"],
    "study/figure": ["core", "app/shell", "study"],
    "qt": ["core", "plot"],
    "design": ["core", "app/shell", "analysis", "qt"],
    "viewer": ["core", "app/shell", "gj", "analysis", "plot", "qt"],
    "study_view": ["core", "app/shell", "analysis", "plot", "study", "circuit", "viewer"],
    "study_view/window": ["core", "app/shell", "analysis", "plot", "study", "study/figure", "circuit", "qt", "viewer",
                          "study_view"],
    "cli": ["core", "app/shell", "analysis", "plot", "optimize", "study", "study/figure", "design", "export", "circuit",
            "exchange", "qt"],
    "app": ["core", "app/shell", "analysis", "plot", "optimize", "design", "export", "circuit", "exchange", "qt",
            "viewer", "study", "study_view", "study_view/window"],
}
# Folders whose code is plain C++: no Qt header may appear in them.
QT_FREE = {"core", "app/shell", "gj", "analysis", "plot", "export", "optimize", "circuit", "exchange", "study",
           "study_view"}
# Tests, benchmarks and fuzz targets may include from any layer.
NOT_LAYERS = {"tests", "bench", "fuzz", "docs", "scripts"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(relative):
    """The longest layer that holds the path, or None."""
    best = None
    for layer in ALLOWED:
        if relative == layer or relative.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def resolve(root, source, kind, target):
    """The file an include names, relative to root, as the compiler finds it:
    a quoted name beside the including file first, then (as every name) under
    the root, which the build puts on the include path. A name that holds no
    file there is taken as written when it is quoted or begins with a layer's
    folder; any other is outside the program (a system or library header):
    None."""
    candidates = []
    if kind == '"':
        candidates.append(source.parent / target)
    candidates.append(root / target)
    for candidate in candidates:
        path = pathlib.Path(os.path.normpath(candidate))
        if path.is_file():
            try:
                return path.relative_to(root).as_posix()
            except ValueError:
                return None
    written = os.path.normpath(target)
    if written.startswith(".."):
        # Above the file's folder: where it would be, found or not.
        beside = pathlib.Path(os.path.normpath(source.parent / target))
        try:
            return beside.relative_to(root).as_posix()
        except ValueError:
            return None
    if kind == '"' or layer_of(pathlib.PurePosixPath(written).as_posix()) is not None:
        return pathlib.PurePosixPath(written).as_posix()
    return None


def check(root):
    problems = []
    root = pathlib.Path(os.path.normpath(root.resolve()))
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        top = relative.split("/", 1)[0]
        if top in NOT_LAYERS or top.startswith("build") or top.startswith("."):
            continue
        source_layer = layer_of(relative)
        if source_layer is None:
            problems.append(f"{relative}: not in any layer of scripts/check_layers.py")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, target = match.groups()
            resolved = resolve(root, path, kind, target)
            if resolved is None:
                if source_layer in QT_FREE and re.match(r"Q[A-Za-z]*(/|$)", target):
                    problems.append(f"{relative}:{number}: Qt header <{target}> in the Qt-free layer {source_layer}")
                continue
            target_layer = layer_of(resolved)
            if target_layer is None or target_layer == source_layer:
                continue
            if target_layer not in ALLOWED[source_layer]:
                shown = f"{target} (layer {target_layer})" if resolved == target else f"{target} ({resolved}, layer {target_layer})"
                problems.append(f"{relative}:{number}: {source_layer} may not include {shown}")
    return problems


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(root)
    for problem in problems:
        print(f"check_layers: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
