#!/usr/bin/env bash
# Formats every tracked C++ source (.h, .cpp) as .clang-format says, with
# clang-format-14, in place. With --check it changes nothing and fails, naming
# each file and line, when a source is not formatted so (the test command's
# check).
#
#   bash scripts/format.sh            format the tree
#   bash scripts/format.sh --check    only check it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.h' '*.cpp')
else
    # An unpacked source tree without git: every source outside the builds.
    mapfile -t files < <(find . \( -path './build*' -o -path './.*' \) -prune -o \( -name '*.h' -o -name '*.cpp' \) \
        -type f -print | sort)
fi
case ${1:-} in
"") clang-format-14 -i "${files[@]}" ;;
--check) clang-format-14 --dry-run --Werror "${files[@]}" ;;
*) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac
