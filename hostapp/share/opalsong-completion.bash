# bash completion for opalsong: commands, each command's options, and the values that
# --core takes; files otherwise.
_opalsong() {
  local cur prev command word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in play|info|list|scan|prefs) command=$word; break ;; esac
  done
  case $prev in
    --core) mapfile -t COMPREPLY < <(compgen -W "mame orvane" -- "$cur"); return ;;
    --rate) mapfile -t COMPREPLY < <(compgen -W "96000 88200 48000 44100 22050 11025" -- "$cur"); return ;;
    -o|--output|--config|--component|--render) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    --subsong|--from|--seconds|--fade|--jobs|-j|--timeout|--claim|--unclaim) return ;;
  esac
  local options
  case $command in
    play) options="-o --output --subsong --from --seconds --fade --rate --core --help" ;;
    info) options="--subsong --json --rate --core --help" ;;
    list) options="--json --rate --core --help" ;;
    scan) options="-o --output --relative -j --jobs --timeout --rate --core --help" ;;
    prefs) options="--rate --core --claim --unclaim --render --json --help" ;;
    *) options="--config --component -q --quiet -h --help --version" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "play info list scan prefs" -- "$cur"; compgen -f -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _opalsong opalsong
