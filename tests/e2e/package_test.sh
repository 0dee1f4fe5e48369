#!/usr/bin/env bash
# Makes the Debian package as a packager does (cpack -G DEB from the install
# rules) and checks what a user who installs it gets: its name and fields,
# every file that the install rules install and those Debian asks for, every
# dependency present on this system and every library the programs and
# zelvar-cli's drawing module load owned by one of them, both programs
# running (and zelvar-cli drawing) from a fresh root that holds nothing but
# the package, and no lintian error or warning.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
usage="usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION"
build=${1:?$usage}
source=${2:?$usage}
version=${3:?$usage}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian file; do
    command -v "$tool" >/dev/null || { echo "package_test: $tool is missing, skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
package=$work/out/zelvar_${version}_amd64.deb
[[ -f $package ]] || fail "no zelvar_${version}_amd64.deb: $(ls "$work/out")"

field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == zelvar && $(field Version) == "$version" && $(field Architecture) == amd64 ]] ||
    fail "the package is $(field Package) $(field Version) $(field Architecture)"

# The files: exactly what the install rules install (whatever they come to
# hold), the man pages compressed, and the copyright, changelog and lintian
# overrides that a Debian package carries.
DESTDIR=$work/installed cmake --install "$build" --prefix /usr >/dev/null
expected=$( (cd "$work/installed" && find . -type f -o -type l) | sed -E 's|^(\./usr/share/man/man[0-9]/.*)$|\1.gz|'
    printf '%s\n' ./usr/share/doc/zelvar/copyright ./usr/share/doc/zelvar/changelog.gz \
        ./usr/share/lintian/overrides/zelvar)
listed=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$')
[[ $(sort <<<"$expected") == "$(sort <<<"$listed")" ]] ||
    fail "the package's files differ from the install rules': $(diff <(sort <<<"$expected") <(sort <<<"$listed"))"

root=$work/root
mkdir "$root"
dpkg -x "$package" "$root"
[[ $(zcat "$root/usr/share/doc/zelvar/changelog.gz" | head -n 1) == "zelvar ($version) "* ]] ||
    fail "the changelog does not begin with version $version"

# Every dependency is installed here in a version that satisfies it ...
depends=$(field Depends)
declare -A depended
IFS=',' read -r -a clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    satisfied=no
    IFS='|' read -r -a choices <<<"$clause"
    for choice in "${choices[@]}"; do
        read -r name relation wanted <<<"$(sed -E 's/[()]//g' <<<"$choice")"
        depended[$name]=1
        installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$name" 2>/dev/null || true)
        [[ $installed == "installed "* ]] || continue
        if [[ -z ${relation:-} ]] || dpkg --compare-versions "${installed#installed }" "$relation" "$wanted"; then
            satisfied=yes
        fi
    done
    [[ $satisfied == yes ]] || fail "the dependency '$clause' is not installed"
done
for name in fonts-liberation libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqcustomplot2.1-qt6; do
    [[ -n ${depended[$name]:-} ]] || fail "Depends lacks $name: $depends"
done
# ... and every library that the programs load is found and belongs to one
# of them or to what they depend on (dpkg-shlibdeps names only the libraries
# whose symbols a program uses; one that is linked but unused, like zlib,
# comes with Qt).
brought=$(dpkg-query -W -f='${Package} ${Depends}, ${Pre-Depends}\n' | awk -v roots="${!depended[*]}" '
    { name = $1; $1 = ""; gsub(/\([^)]*\)|:any|[|,]/, " "); deps[name] = $0 }
    END {
        n = split(roots, queue, " ")
        for (i = 1; i <= n; i++) seen[queue[i]] = 1
        for (i = 1; i <= n; i++) {
            m = split(deps[queue[i]], next_ones, " ")
            for (j = 1; j <= m; j++) if (!(next_ones[j] in seen)) { seen[next_ones[j]] = 1; queue[++n] = next_ones[j] }
        }
        for (p in seen) print p
    }')
loaded=()
for program in "$root"/usr/bin/* "$root"/usr/lib/*/zelvar/*.so; do
    libraries=$(ldd "$program")
    ! grep -q 'not found' <<<"$libraries" || fail "$program: $(grep 'not found' <<<"$libraries")"
    loaded+=($(awk '$2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$libraries"))
done
mapfile -t loaded < <(printf '%s\n' "${loaded[@]}" | sort -u)
# dpkg knows a library by the path that its package installs, /lib or /usr/lib.
declare -A owners
while IFS=': ' read -r owner path; do
    owners[$path]=$owner
done < <(dpkg -S "${loaded[@]}" $(readlink -f "${loaded[@]}") 2>/dev/null | sed 's/:[a-z0-9]*: /: /')
for path in "${loaded[@]}"; do
    owner=${owners[$path]:-${owners[$(readlink -f "$path")]:-}}
    grep -qx -- "$owner" <<<"$brought" || fail "the programs load $path of '$owner', which Depends do not bring"
done

# The programs of the fresh root, with nothing of the build around them.
run() { env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C.UTF-8 "$@"; }
[[ $(run "$root/usr/bin/zelvar" --version) == "zelvar $version" ]] || fail "zelvar --version"
run "$root/usr/bin/zelvar-cli" plot >"$work/plot.log"
cmp "$work/plot.log" "$source/tests/fixtures/default-plot.log" ||
    fail "the packaged zelvar-cli plot differs from the default circuit's log"
# Its drawing module, found where the program looks for it, draws the built tool's picture.
(cd "$work" && run "$root/usr/bin/zelvar-cli" png packaged.png && "$build/cli/zelvar-cli" png built.png) ||
    fail "the packaged zelvar-cli does not draw"
cmp -s "$work/packaged.png" "$work/built.png" || fail "the packaged zelvar-cli draws another picture"
for page in zelvar zelvar-cli; do
    rendered=$(MANWIDTH=80 run man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) ||
        fail "$page.1.gz does not render"
    [[ -z $rendered ]] || fail "$page.1.gz renders with warnings: $rendered"
done

# lintian: no error and no warning; what else it says is shown.
report=$(lintian --fail-on error,warning --display-info --pedantic "$package" 2>&1) ||
    fail "lintian: $report"
echo "$report" | grep -v 'root privileges' || true
echo "package_test: passed ($(stat -c %s "$package") bytes)"
