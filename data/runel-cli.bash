# Bash completion for runel-cli: commands, subcommands, options, and the area tags of the
# Runel home (asked of runel-cli itself, with the --home and --user of the line).

_runel_cli_areas() {
    local -a home=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --home ]]; then
            home=(--home "${COMP_WORDS[i + 1]/#\~/$HOME}")
        fi
    done
    "${COMP_WORDS[0]}" "${home[@]}" areas 2>/dev/null | cut -f2
}

_runel_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="areas list search show post delete copy move write nodelist node import user users
        tree config aka akas area template templates demo"

    case $prev in
        --area)
            COMPREPLY=($(compgen -W "$(_runel_cli_areas)" -- "$cur"))
            return
            ;;
        --charset)
            COMPREPLY=($(compgen -W "CP866 KOI8-R KOI8-U CP848 CP1251 UTF-8 CP437 CP850 CP852
                CP1250 CP1252 LATIN-1 LATIN-2 LATIN-5 LATIN-9 CP10000 ASCII" -- "$cur"))
            return
            ;;
        --home | --dir | demo)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --text | --file)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --user | --id | --reply | --subject | --to | --to-addr | --from | --from-addr | \
            --real | --tag | --name | --folder)
            return
            ;;
        --base)
            COMPREPLY=($(compgen -W "msg squish jam" -- "$cur"))
            return
            ;;
        --type)
            COMPREPLY=($(compgen -W "local netmail echomail" -- "$cur"))
            return
            ;;
    esac

    # The command: the first word that is not a global option or its value.
    local i command="" cmdpos=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --home | --user) ((i++)) ;;
            -*) ;;
            *)
                command=${COMP_WORDS[i]}
                cmdpos=$i
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--home --user --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi
    local arg=$((COMP_CWORD - cmdpos)) sub=${COMP_WORDS[cmdpos + 1]}

    local options="--help"
    case $command in
        areas | config) options+=" --json" ;;
        list) options+=" --threads --json" ;;
        search) options+=" --area --from --to --subject --text --regex --json" ;;
        show) options+=" --hidden --charset --json" ;;
        post) options+=" --subject --to --to-addr --from --from-addr --reply --text" ;;
        write) options+=" --hidden --append" ;;
        nodelist | node) options+=" --dir --name" ;;
        user) options+=" --id --real" ;;
        area) options+=" --path --tag --base --type --json" ;;
        template) options+=" --file" ;;
        tree) options+=" --all --folder" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    local words=""
    case $command in
        list | show | post | delete | write)
            ((arg == 1)) && words=$(_runel_cli_areas)
            ;;
        copy | move)
            ((arg == 1 || arg == 3)) && words=$(_runel_cli_areas)
            ;;
        nodelist) ((arg == 1)) && words="compile" ;;
        import)
            if ((arg == 1)); then
                words="squish husky"
            else
                COMPREPLY=($(compgen -f -- "$cur"))
                return
            fi
            ;;
        user)
            ((arg == 1)) && words="add set"
            ((arg == 3)) && [[ $sub == set ]] && words="new reply replyin forward"
            ;;
        aka) ((arg == 1)) && words="add remove" ;;
        area)
            ((arg == 1)) && words="add show set remove"
            ((arg == 2)) && [[ $sub != add ]] && words=$(_runel_cli_areas)
            ((arg == 3)) && [[ $sub == set ]] &&
                words="Name Area Path BaseType AreaType Aka Origin Charset DefaultAttr AreaFlags
                    UseTemplate AddOrigin RandomOrigin"
            ;;
        template) ((arg == 1)) && words="add show remove" ;;
        tree)
            ((arg == 1)) && words="add remove"
            ((arg >= 2)) && words=$(_runel_cli_areas)
            ;;
        config)
            ((arg == 1)) && words="get set"
            ((arg == 2)) && words="EchoLog NetmailFlag NetmailOut NodelistDir NodelistMasks
                Origins ConfirmExit CheckNickName AutoRescan WatchBases TosserType TosserConfig
                FixLookalikes Charset ReplyInOriginalCharset"
            ;;
    esac
    # Area tags hold no blanks (FTN tags never do), so every list splits on blanks.
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _runel_cli runel-cli
