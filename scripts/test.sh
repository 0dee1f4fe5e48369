#!/usr/bin/env bash
# Installs what is missing, checks the layers and the formatting, builds
# everything and runs the whole test suite, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each
# fuzz target. Exits non-zero on any failure or report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/install-deps.sh" build test

# The includes keep the layers (scripts/check_layers.py names the edges).
python3 "$root/scripts/check_layers.py" "$root"

# Every tracked source is formatted as .clang-format says (bash scripts/format.sh fixes it).
bash "$root/scripts/format.sh" --check

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZELVAR_WERROR=ON -DZELVAR_TESTS=ON -DZELVAR_BENCH=ON \
    >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# Any sanitizer report aborts the process that made it, so it fails its test
# (or, during the build, the test discovery). Leaks inside the system
# libraries under Qt, which the program cannot free, are the only ones
# suppressed. (No strict_string_checks: libxkbcommon legitimately strndup()s
# strings that are not NUL-terminated.)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAR_WERROR=ON \
    -DZELVAR_SANITIZE=address,undefined,float-cast-overflow -DZELVAR_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

# The Qt-free core builds and passes its tests without Qt.
cmake -S "$root" -B "$root/build-core" -DCMAKE_BUILD_TYPE=Release -DZELVAR_WERROR=ON -DZELVAR_GUI=OFF \
    -DZELVAR_BENCH=OFF >/dev/null
cmake --build "$root/build-core" -j "$jobs"
ctest --test-dir "$root/build-core" --output-on-failure -j "$jobs"

bash "$root/fuzz/run.sh"
