# Bash completion for quib: the options, the values of the options that take
# one after "=", and for every other word save files and backups (*.gam and
# *.bak in any letter case) and directories.
#
# Installed as share/bash-completion/completions/quib, where bash-completion
# loads it the first time quib is completed.  It uses nothing of
# bash-completion, so sourcing it in any bash works as well.

# The options offered, as the program spells them.  One ending in "=" takes
# its value after the "=" (see _quib_option_values); no space follows it.
_quib_options=(
    /? /help /debug /old /new /lines= /csv /json
    -h --help -V --version --debug --old --new --lines= --csv --json --no-mouse
    --diff --dump --versions --apply --set --where --dry-run --fields --check
)

# _quib_option_values NAME: the values offered after NAME=.
_quib_option_values() {
    case "${1,,}" in
    /lines | --lines) echo "25 28 50" ;;
    esac
}

_quib() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" f o
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # NAME=VALUE.  Bash splits the word at the "=" (it is one of
    # COMP_WORDBREAKS), and then the value alone is completed; in a word left
    # whole, the whole word is.
    local name="" value="" head=""
    if [[ $cur == "=" ]]; then
        name=$prev
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        name=${COMP_WORDS[COMP_CWORD - 2]} value=$cur
    elif [[ $cur == [-/]*=* ]]; then
        name=${cur%%=*} value=${cur#*=} head=${cur%%=*}=
    fi
    local values
    values=$(_quib_option_values "$name")
    if [[ -n $values ]]; then
        for o in $values; do
            [[ $o == "$value"* ]] && COMPREPLY+=("$head$o")
        done
        return 0
    fi

    # Options, in any letter case as the program takes them.  A word starting
    # with "/" may also be a path: with a further "/" it is only a path, and
    # without one it gets both.
    if [[ $cur == -* || ($cur == /* && $cur != /*/*) ]]; then
        for o in "${_quib_options[@]}"; do
            [[ ${o,,} == "${cur,,}"* ]] && COMPREPLY+=("$o")
        done
        if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        [[ $cur == -* ]] && return 0
    fi

    # Save files and backups, and directories to go into.
    while IFS= read -r f; do
        COMPREPLY+=("$f")
    done < <(compgen -d -- "$cur")
    while IFS= read -r f; do
        [[ -d $f ]] && continue
        [[ ${f,,} == *.gam || ${f,,} == *.bak ]] && COMPREPLY+=("$f")
    done < <(compgen -f -- "$cur")
    # Quote what the shell would read otherwise, and mark directories.
    compopt -o filenames 2>/dev/null
    return 0
}
complete -F _quib quib
