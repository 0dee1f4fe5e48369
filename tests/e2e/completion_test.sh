#!/usr/bin/env bash
# The bash completion of zelvar-cli: what it offers for a table of command
# lines, and that its lists of options and actions are those of the program's
# --help. Usage: completion_test.sh COMPLETION_FILE ZELVAR_CLI
set -euo pipefail
completion=${1:?usage: completion_test.sh COMPLETION_FILE ZELVAR_CLI}
cli=${2:?usage: completion_test.sh COMPLETION_FILE ZELVAR_CLI}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "completion_test: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$completion"
complete -p zelvar-cli >/dev/null || { echo "completion_test: no completion for zelvar-cli" >&2; exit 1; }

# offered LINE: what the completion offers at the end of LINE (words split
# as bash splits them, "=" a word of its own), sorted, on one line.
offered() {
    local line=$1
    line=${line//=/ = }
    read -r -a COMP_WORDS <<<"$line"
    [[ $1 == *" " || $1 == *= ]] && COMP_WORDS+=("")
    [[ $1 == *= ]] && COMP_WORDS[-1]="="
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zelvar_cli
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

cd "$work"
mkdir plots
touch mode145.png notes.txt
cases=(
    # line|what is offered
    "zelvar-cli |csv design formula inputs json merge optimize paint plot png save sensitivity spice svg sweep sweep2 table tolerance worstcase"
    "zelvar-cli p|paint plot png"
    "zelvar-cli plot ta|table"
    "zelvar-cli --se|--seed --select"
    "zelvar-cli --design-|--design-c1 --design-c3 --design-l3"
    "zelvar-cli --no|--no-update"
    "zelvar-cli --st|--strict"
    "zelvar-cli sweep |C1 C2 C3 L1 L2 L3 R1 R2 R3 k12"
    "zelvar-cli sweep L|L1 L2 L3"
    "zelvar-cli sweep2 L|L1 L2 L3"
    "zelvar-cli sensitivity C2 L|L1 L2 L3"
    "zelvar-cli sensitivity C2 pl|plot"
    "zelvar-cli sensitivity plot |csv design formula inputs json merge optimize paint plot png save sensitivity spice svg sweep sweep2 table tolerance worstcase"
    "zelvar-cli --distribution |normal uniform"
    "zelvar-cli --format |latex python sympy"
    "zelvar-cli --format=s|sympy"
    "zelvar-cli sp|spice"
    "zelvar-cli formula |- mode145.png notes.txt plots"
    "zelvar-cli --png m|mode145.png"
    "zelvar-cli --load m|mode145.png"
    "zelvar-cli csv |- mode145.png notes.txt plots"
    "zelvar-cli --select |C1 C2 C3 K12 L1 L2 L3 R1 R2 R3"
    "zelvar-cli --select C|C1 C2 C3"
    "zelvar-cli --select C2,l|C2,L1 C2,L2 C2,L3"
    "zelvar-cli --select=K|K12"
    "zelvar-cli --criterion |0 1 2 3"
    "zelvar-cli --C1 |"
    "zelvar-cli --tmin p|"
    "zelvar-cli --tmin png |csv design formula inputs json merge optimize paint plot png save sensitivity spice svg sweep sweep2 table tolerance worstcase"
    "zelvar-cli png |- mode145.png notes.txt plots"
    "zelvar-cli plot svg m|mode145.png"
    "zelvar-cli png mode145.png |csv design formula inputs json merge optimize paint plot png save sensitivity spice svg sweep sweep2 table tolerance worstcase"
    "zelvar-cli svg -|-"
    "zelvar-cli --shard |slurm"
    "zelvar-cli merge |mode145.png notes.txt plots"
    "zelvar-cli --summary merge mode145.png n|notes.txt"
    "zelvar-cli merge mode145.png --|--summary --yield"
)
for row in "${cases[@]}"; do
    line=${row%%|*}
    expected=${row#*|}
    got=$(offered "$line")
    [[ $got == "$expected" ]] || fail "'$line' offers '$got', expected '$expected'"
done

# The lists against the program: every option of --help, with or without a
# value, and every action of its "Actions:" part, those with a FILE apart.
help=$(env -u QT_QPA_PLATFORM "$cli" --help)
words() { printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' '; }
program_values=$(sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[A-Za-z0-9-]*\) <.*/\2/p' <<<"$help")
program_flags=$(sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[A-Za-z0-9-]*\)\( .*\)\{0,1\}$/\2 \3/p' <<<"$help" |
                grep -v ' *<' | cut -d' ' -f1)
program_actions=$(sed -n '/^Actions:$/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p' <<<"$help")
program_file_actions=$(sed -n '/^Actions:$/,/^$/s/^  \([a-z][a-z-]*\) FILE .*/\1/p' <<<"$help")
# shellcheck disable=SC2086
{
    [[ $(words $program_values) == "$(words "${_zelvar_cli_value_options[@]}")" ]] ||
        fail "options with a value: the program has $(words $program_values), the completion $(words "${_zelvar_cli_value_options[@]}")"
    [[ $(words $program_flags) == "$(words "${_zelvar_cli_flag_options[@]}")" ]] ||
        fail "options alone: the program has $(words $program_flags), the completion $(words "${_zelvar_cli_flag_options[@]}")"
    [[ $(words $program_actions) == "$(words "${_zelvar_cli_actions[@]}")" ]] ||
        fail "actions: the program has $(words $program_actions), the completion $(words "${_zelvar_cli_actions[@]}")"
    [[ $(words $program_file_actions) == "$(words "${_zelvar_cli_file_actions[@]}")" ]] ||
        fail "actions with a FILE: the program has $(words $program_file_actions), the completion $(words "${_zelvar_cli_file_actions[@]}")"
}
[[ -n $program_values && -n $program_actions ]] || fail "no options or actions read from --help"

((failures == 0)) || exit 1
echo "completion_test: passed"
