#!/usr/bin/env bash
# Writes of zelvar-cli that meet a full disk midway, on a tiny tmpfs with 4 KiB
# left: png, svg, table and standard output each end the run with status 1
# and the reason, the older file stays whole and no temporary file is left.
# The tmpfs is mounted in a mount namespace of the test's own (as root, or
# as root of a user namespace), so nothing of it outlives the test; where
# neither may be made, the test is skipped (status 77).
# Usage: full_disk_test.sh ZELVAR_CLI
set -euo pipefail
cli=${1:?usage: full_disk_test.sh ZELVAR_CLI}

if [[ ${2:-} != --inner ]]; then
    for namespace in "--mount" "--user --map-root-user --mount"; do
        # shellcheck disable=SC2086
        if unshare $namespace sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=64k none "$d" && umount "$d"; rmdir "$d"' \
            2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $namespace bash "$0" "$cli" --inner
        fi
    done
    echo "full_disk_test: no tmpfs may be mounted here, skipped"
    exit 77
fi

work=$(mktemp -d)
disk=$work/disk
mkdir "$disk"
mount -t tmpfs -o size=256k zelvar-full "$disk"
trap 'umount "$disk"; rm -rf "$work"' EXIT
failures=0
fail() { echo "full_disk_test: $*" >&2; failures=$((failures + 1)); }

# The older files, kept outside the disk to compare with.
printf 'an older picture\n' >"$work/old.png"
printf '<svg>an older drawing</svg>\n' >"$work/old.svg"
printf 't vc1 vc2 vc3 il1 il2 il3\r\n an older table\r\n' >"$work/kovrin.tab"

# A fresh disk holding the older files and full but for 4 KiB.
fill_disk() {
    find "$disk" -mindepth 1 -delete
    cp "$work/old.png" "$work/old.svg" "$work/kovrin.tab" "$disk/"
    head -c 4096 /dev/zero >"$disk/spare"
    dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
    rm "$disk/spare"
}

# action|arguments|standard output (relative to the disk)|standard error
cases=(
    "png|png old.png|../out|zelvar-cli: Cannot write old.png: No space left on device."
    "svg|plot svg old.svg|../out|zelvar-cli: Cannot write old.svg: No space left on device."
    "table|table|../out|zelvar-cli: I/O error 112."
    "table of 600 points|--points 600 table|../out|zelvar-cli: I/O error 112."
    "standard output|plot plot plot plot|log|zelvar-cli: Cannot write standard output: No space left on device."
)
for row in "${cases[@]}"; do
    IFS='|' read -r name arguments output expected <<<"$row"
    fill_disk
    status=0
    # shellcheck disable=SC2086
    (cd "$disk" && env -u LC_ALL LC_MESSAGES=C XDG_RUNTIME_DIR=$work "$cli" $arguments inputs >"$output" 2>"$work/err") || status=$?
    [[ $status -eq 1 ]] || fail "$name: status $status, expected 1"
    [[ $(cat "$work/err") == "$expected" ]] || fail "$name: standard error '$(cat "$work/err")', expected '$expected'"
    for old in old.png old.svg kovrin.tab; do
        cmp -s "$work/$old" "$disk/$old" || fail "$name: $old is not the older file any more"
    done
    left=$(cd "$disk" && ls -A | grep -vx -e filler -e old.png -e old.svg -e kovrin.tab -e log || true)
    [[ -z $left ]] || fail "$name: left on the disk: $left"
    # The failure ended the run: the inputs after it were not printed.
    ! grep -q '^Ec1=' "$disk/$output" 2>/dev/null || fail "$name: the actions after the failure ran"
    ! grep -q 'Table written' "$disk/$output" 2>/dev/null || fail "$name: the table was reported written"
done

((failures == 0)) || exit 1
echo "full_disk_test: passed"
