#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# both programs in bin and zelvar-cli's drawing module, with no library
# search path of their own beyond the build's, a valid menu entry and its icon, the man pages, the bash
# completion of zelvar-cli and the AppStream metainfo.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in zelvar zelvar-cli; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
# The installed programs search the same absolute folders as the built ones:
# none at all for the system's Qt.
module=$(find "$prefix" -name zelvar-cli-drawing.so)
[[ -n $module && $module == "$prefix/lib"* ]] || fail "zelvar-cli-drawing.so is not installed in lib: ${module:-none}"
bash "$here/runpath_test.sh" "$prefix/bin/zelvar" "$prefix/bin/zelvar-cli" "$module" >/dev/null
search_paths() { readelf -d "$1" | grep -E '\((RUNPATH|RPATH)\)' || true; }
[[ $(search_paths "$prefix/bin/zelvar-cli") == "$(search_paths "$build/cli/zelvar-cli")" ]] ||
    fail "the installed zelvar-cli searches $(search_paths "$prefix/bin/zelvar-cli")"

entry=$prefix/share/applications/zelvar.desktop
[[ -f $entry ]] || fail "share/applications/zelvar.desktop is not installed"
desktop-file-validate "$entry"
grep -qx 'Categories=Science;Electronics;' "$entry" || fail "the entry's categories are not Science;Electronics;"
grep -qx 'Exec=zelvar' "$entry" || fail "the entry does not start zelvar"
icon=$prefix/share/icons/hicolor/scalable/apps/zelvar.svg
[[ -f $icon ]] || fail "the icon is not installed"
grep -q '<svg' "$icon" || fail "the icon is not an SVG"
# The installed tool runs without a display.
version=$(env -u QT_QPA_PLATFORM -u DISPLAY "$prefix/bin/zelvar-cli" --version)
[[ $version =~ ^zelvar-cli\ [0-9.]+$ ]] || fail "the installed zelvar-cli does not report its version"
version=${version#zelvar-cli }
# ... and finds its drawing module: the picture is the built tool's.
(cd "$prefix" && env -u QT_QPA_PLATFORM -u DISPLAY "$prefix/bin/zelvar-cli" png installed.png &&
    "$build/cli/zelvar-cli" png built.png) || fail "the installed zelvar-cli does not draw"
cmp -s "$prefix/installed.png" "$prefix/built.png" || fail "the installed zelvar-cli draws another picture"

# Man pages: a NAME line that man's index reads, the options of --help,
# the sections written for them, and rendered without a complaint.
for page in zelvar zelvar-cli; do
    file=$prefix/share/man/man1/$page.1
    [[ -f $file ]] || fail "share/man/man1/$page.1 is not installed"
    lexgrog "$file" | grep "\"$page - " >/dev/null || fail "$page.1 has no NAME line: $(lexgrog "$file" || true)"
    grep -q '^\.SH "EXIT STATUS"' "$file" || fail "$page.1 has no EXIT STATUS"
    rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 >/dev/null) ||
        fail "$page.1 does not render"
    [[ -z $rendered ]] || fail "$page.1 renders with warnings: $rendered"
done
grep -q -- '\\-\\-screenshot' "$prefix/share/man/man1/zelvar.1" || fail "zelvar.1 does not describe --screenshot"
for word in '\\-\\-select' 'kovrin.tab' 'png FILE' '\\-\\-no\\-update' '^\.SH "CIRCUIT FILES"' '1 MiB' '^\.B 143$'; do
    grep -q -- "$word" "$prefix/share/man/man1/zelvar-cli.1" || fail "zelvar-cli.1 does not mention $word"
done

# Bash completion, where bash-completion looks for it, against the installed tool.
completion=$prefix/share/bash-completion/completions/zelvar-cli
[[ -f $completion ]] || fail "share/bash-completion/completions/zelvar-cli is not installed"
bash "$here/completion_test.sh" "$completion" "$prefix/bin/zelvar-cli" >/dev/null

# AppStream metainfo: valid, for the installed menu entry, of this version.
metainfo=$prefix/share/metainfo/org.zelvar.zelvar.metainfo.xml
[[ -f $metainfo ]] || fail "share/metainfo/org.zelvar.zelvar.metainfo.xml is not installed"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "$(appstreamcli validate --no-net "$metainfo")"
grep -q '<launchable type="desktop-id">zelvar.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch zelvar.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo's project licence"
[[ $(cmp "$metainfo" "$source/app/org.zelvar.zelvar.metainfo.xml" && echo same) == same ]] ||
    fail "the installed metainfo differs from the source's"
echo "install_test: passed"
