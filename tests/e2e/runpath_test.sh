#!/usr/bin/env bash
# The library search paths written into programs and the modules they load:
# no RUNPATH or RPATH entry may be empty (the current directory) or relative
# (to the current directory or to the program, $ORIGIN), so that no library
# lying in the folder where a user runs a program, or beside it, is ever
# loaded.
# Usage: runpath_test.sh PROGRAM...
set -euo pipefail
(($# > 0)) || { echo "usage: runpath_test.sh PROGRAM..." >&2; exit 2; }
failures=0
for program; do
    [[ -f $program ]] || { echo "runpath_test: $program is missing" >&2; failures=$((failures + 1)); continue; }
    # "... (RUNPATH)  Library runpath: [a:b]" for each tag.
    while read -r tag path; do
        # Each entry, an empty list being one empty entry.
        bad=()
        IFS=: read -r -a entries <<<"$path:"
        ((${#entries[@]} > 0)) || entries=("")
        for entry in "${entries[@]}"; do
            [[ $entry == /* ]] || bad+=("'$entry'")
        done
        if ((${#bad[@]} > 0)); then
            echo "runpath_test: $program has ${#bad[@]} empty or relative $tag entries (${bad[*]}) in [$path]" >&2
            failures=$((failures + 1))
        fi
    done < <(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\1 \2/p')
done
((failures == 0)) || exit 1
echo "runpath_test: passed"
