#!/usr/bin/env bash
# Installs what building and running need, builds a release of both programs
# and starts Zelvar on its default circuit. The tests and benchmarks are left
# out of the build, so their packages are not needed (scripts/test.sh turns
# them on again in the same build folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZELVAR_TESTS=OFF -DZELVAR_BENCH=OFF >/dev/null
cmake --build "$root/build" --target zelvar zelvar-cli -j "$(nproc)"
exec "$root/build/app/zelvar" "$@"
