#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the desktop layout:
# both programs in bin, a valid menu entry and its icon.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in zelvar zelvar-cli; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
entry=$prefix/share/applications/zelvar.desktop
[[ -f $entry ]] || fail "share/applications/zelvar.desktop is not installed"
desktop-file-validate "$entry"
grep -qx 'Categories=Science;Electronics;' "$entry" || fail "the entry's categories are not Science;Electronics;"
grep -qx 'Exec=zelvar' "$entry" || fail "the entry does not start zelvar"
icon=$prefix/share/icons/hicolor/scalable/apps/zelvar.svg
[[ -f $icon ]] || fail "the icon is not installed"
grep -q '<svg' "$icon" || fail "the icon is not an SVG"
# The installed tool runs without a display.
env -u QT_QPA_PLATFORM -u DISPLAY "$prefix/bin/zelvar-cli" --version | grep -qx 'zelvar-cli [0-9.]*' ||
    fail "the installed zelvar-cli does not report its version"
echo "install_test: passed"
