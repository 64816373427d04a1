# bash completion for opalsong: commands, each command's options and the global ones, the
# values that --core, --rate, --claim and --unclaim take, command names after help; files
# otherwise.
_opalsong() {
  local cur prev command word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="play info list scan prefs demo help"
  # The extensions on the preferences page, in its order.
  local extensions="hsc sng imf wlf adlib a2m amd bam d00 dfm hsp ksm mad mid cmf sci laa mkj
    cff dmo s3m dtm mtk rad raw sat sa2 xad lds m u6m rol xsm xms dro"
  # The command: the first word that is no option nor a global option's value; a song there
  # stands for play ("opalsong SONG" plays it).
  local i=1
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    case $word in
      --config|--component) ((i += 2)); continue ;;
      -*) ((i += 1)); continue ;;
      play|info|list|scan|prefs|demo|help) command=$word ;;
      *) command=play ;;
    esac
    break
  done
  case $prev in
    --core) mapfile -t COMPREPLY < <(compgen -W "mame orvane" -- "$cur"); return ;;
    --rate) mapfile -t COMPREPLY < <(compgen -W "96000 88200 48000 44100 22050 11025" -- "$cur"); return ;;
    --claim|--unclaim) mapfile -t COMPREPLY < <(compgen -W "$extensions" -- "$cur"); return ;;
    -o|--output|--config|--component|--render) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
    --subsong|--from|--seconds|--fade|--jobs|-j|--timeout) return ;;
  esac
  local globals="--config --component -q --quiet -v --verbose -h --help --version"
  local options
  case $command in
    play) options="-o --output --subsong --from --seconds --fade --shuffle --loop --repeat --rate --core" ;;
    info) options="--subsong --json --rate --core" ;;
    list) options="--json --rate --core" ;;
    scan) options="-o --output --relative -j --jobs --timeout --rate --core" ;;
    prefs) options="--rate --core --claim --unclaim --render --json" ;;
    demo) options="-o --output --rate --core" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options $globals" -- "$cur")
  elif [[ $command == help ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  elif [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur"; compgen -f -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _opalsong opalsong
