# bash completion for orvendal-cli. The commands and each command's options are read from the
# program's own --help, so the completion always matches the installed program.

_orvendal_cli_commands() {
  "$1" --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

_orvendal_cli_options() {
  "$1" "$2" --help 2>/dev/null | grep -oE -- '(^|[ [,])--?[a-zA-Z][a-zA-Z0-9-]*' |
    sed 's/^[ [,]//' | sort -u
}

_orvendal_cli() {
  local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  COMPREPLY=()
  if [ -z "$command" ]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_orvendal_cli_commands "$program") --help --version" -- "$cur")
    return 0
  fi
  case $prev in
    --product-type)
      local types
      types=$("$program" "$command" --help 2>/dev/null | grep -E -- '--product-type N ' |
        grep -oE '\b[0-9]+\b' | tr '\n' ' ')
      mapfile -t COMPREPLY < <(compgen -W "$types" -- "$cur")
      return 0 ;;
    --decimal-separator)
      mapfile -t COMPREPLY < <(compgen -W ", ." -- "$cur")
      return 0 ;;
    --language)
      # The language files beside the program and in the user's data folder.
      local dir names=""
      for dir in "$(dirname "$(readlink -f "$(type -P "$program" || echo "$program")")")/LANGUAGE" \
                 "${XDG_DATA_HOME:-$HOME/.local/share}/Orvendal/LANGUAGE"; do
        [ -d "$dir" ] || continue
        names+=" $(cd "$dir" && ls -- *.lng *.LNG 2>/dev/null | sed 's/\.[lL][nN][gG]$//')"
      done
      mapfile -t COMPREPLY < <(compgen -W "English $names" -- "$cur")
      return 0 ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_orvendal_cli_options "$program" "$command")" -- "$cur")
    return 0
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _orvendal_cli orvendal-cli
