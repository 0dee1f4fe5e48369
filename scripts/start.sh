#!/usr/bin/env bash
# Installs what is missing, builds a release and starts Zelvar on its default circuit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target zelvar zelvar-cli -j "$(nproc)"
exec "$root/build/app/zelvar" "$@"
