#!/usr/bin/env bash
# Installs what is missing, checks the layers and the formatting, builds
# everything and runs the whole test suite, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Qt-free core
# alone, then a short run of each fuzz target. Exits non-zero on any failure
# or report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/install-deps.sh" build test

# The includes keep the layers (scripts/check_layers.py names the edges).
python3 "$root/scripts/check_layers.py" "$root"

# Every tracked source is formatted as .clang-format says (bash scripts/format.sh fixes it).
bash "$root/scripts/format.sh" --check

# The four configurations are CMakePresets.json's: release, sanitize (whose
# environment makes any AddressSanitizer or UndefinedBehaviorSanitizer report
# abort the process that made it, so that it fails its test or, during the
# build, the test discovery; leaks inside the system libraries under Qt, which
# the program cannot free, are the only ones suppressed), the Qt-free core,
# and fuzz (fuzz/run.sh).
cd "$root"
for preset in release sanitize core; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

bash "$root/fuzz/run.sh"
