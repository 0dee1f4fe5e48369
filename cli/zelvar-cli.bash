# bash completion of zelvar-cli: its options and actions, the element names
# after --select, the criteria after --criterion, and file names after the
# actions and options that take a FILE ("-" is standard output) and after
# merge, whose every word is a file.
#
# The words of zelvar-cli. A new action or option of cli/command_line.cpp is added
# to these lists; tests/e2e/completion_test.sh compares them with the
# program's --help, so a word missing here fails the tests.
_zelvar_cli_actions=(paint plot table design optimize inputs png svg save csv json spice formula sweep sweep2 tolerance
                     worstcase sensitivity merge)
# Actions followed by a file name.
_zelvar_cli_file_actions=(png svg save csv json spice formula)
# Options followed by a value, and options that stand alone.
_zelvar_cli_value_options=(--C1 --L1 --R1 --C2 --L2 --R2 --C3 --L3 --R3 --k12 --vc1 --rfactor
                           --tmin --tmax --vmin --vmax --points --tol1 --tol2 --attempts
                           --select --criterion --mode --design-c1 --design-l3 --design-c3 --load
                           --jobs --format --shard --seed --spread --distribution --yield --png)
_zelvar_cli_flag_options=(--help --version --no-update --strict --geometric --geometric1 --geometric2 --truncate
                          --summary --refine)
# Options (among the value options) whose value is a file name.
_zelvar_cli_file_options=(--load --png)
# The elements that --select takes, a comma-separated list of them.
_zelvar_cli_elements=(C1 L1 R1 C2 L2 R2 C3 L3 R3 K12)
_zelvar_cli_criteria=(0 1 2 3)
# The element a sweep varies (and sweep2's first, and those of a
# sensitivity), and the draws of a tolerance study.
_zelvar_cli_sweep_elements=(C1 L1 R1 C2 L2 R2 C3 L3 R3 k12)
_zelvar_cli_distributions=(uniform normal)
# The shard that a Slurm job array's task is (K/N is free text).
_zelvar_cli_shards=(slurm)
# The forms of the formula action.
_zelvar_cli_formats=(python latex sympy)

# Whether the first argument is one of the others.
_zelvar_cli_is_one_of()
{
    local word=$1 item
    shift
    for item; do
        [[ $word == "$item" ]] && return 0
    done
    return 1
}

_zelvar_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} owner= merging= word i
    # The word whose value the current word is: an option with a value or an
    # action with a file. "--select=C2" arrives as --select, = and C2.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $owner ]]; then
            [[ $word == = ]] || owner=
            continue
        fi
        if _zelvar_cli_is_one_of "$word" "${_zelvar_cli_value_options[@]}" "${_zelvar_cli_file_actions[@]}"; then
            owner=$word
        elif [[ ($word == sweep || $word == sweep2) && $i == $((COMP_CWORD - 1)) ]]; then
            owner=sweep
        elif [[ $word == sensitivity ]]; then
            # Its element names follow it, any number of them.
            owner=sensitivity
            for ((; i < COMP_CWORD - 1; i++)); do
                _zelvar_cli_is_one_of "${COMP_WORDS[i + 1]}" "${_zelvar_cli_sweep_elements[@]}" || owner=
            done
        elif [[ $word == merge ]]; then
            merging=yes
        fi
    done
    [[ -n $owner && $cur == = ]] && cur=
    COMPREPLY=()

    if [[ -n $owner ]]; then
        if _zelvar_cli_is_one_of "$owner" "${_zelvar_cli_file_actions[@]}" "${_zelvar_cli_file_options[@]}"; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
        elif [[ $owner == --select ]]; then
            # The next element of the list, after those already typed; the
            # tool takes the names in either case.
            local part=${cur##*,} element
            local typed=${cur%"$part"}
            for element in "${_zelvar_cli_elements[@]}"; do
                [[ $element == "${part^^}"* ]] && COMPREPLY+=("$typed$element")
            done
        elif [[ $owner == --criterion ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_criteria[*]}" -- "$cur")
        elif [[ $owner == sweep ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_sweep_elements[*]}" -- "$cur")
        elif [[ $owner == sensitivity ]]; then
            # An element or, after the names, another action.
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_sweep_elements[*]} ${_zelvar_cli_actions[*]}" -- "$cur")
        elif [[ $owner == --distribution ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_distributions[*]}" -- "$cur")
        elif [[ $owner == --shard ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_shards[*]}" -- "$cur")
        elif [[ $owner == --format ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_formats[*]}" -- "$cur")
        fi
        # Any other value is free text.
        return 0
    fi

    if [[ -n $merging ]]; then
        # The shards' outputs, and the only options that merge takes.
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--summary --yield" -- "$cur")
        else
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
    elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_value_options[*]} ${_zelvar_cli_flag_options[*]}" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "${_zelvar_cli_actions[*]}" -- "$cur")
    fi
    return 0
}

complete -F _zelvar_cli zelvar-cli
