#!/usr/bin/env bash
# The build installed as a user installs it for themselves (cmake --install into ~/.local):
# the program runs from there with its component, bash-completion finds the completion
# script without being told where (as it finds one installed into /usr/local or /usr), the
# script completes what the program takes, and the manual page reads without warnings.
#
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

home=$work/home prefix=$work/home/.local
mkdir -p "$home" "$work/empty"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi

check "the installed program finds its component" \
  grep -q "^component: Opalsong decoder" <(HOME=$home "$prefix/bin/opalsong" --version)

# completions COMMAND_LINE...: what bash-completion, loaded as an interactive shell loads it,
# offers for the last word, one a line; the completion is found by its own lookup.
completions() {
  HOME=$home PATH=$prefix/bin:$PATH XDG_CONFIG_HOME=$home/.config \
    env -u XDG_DATA_HOME -u XDG_DATA_DIRS -u BASH_COMPLETION_USER_DIR bash --norc -c '
    source /usr/share/bash-completion/bash_completion || exit 1
    __load_completion opalsong || { echo "(no completion found)"; exit 0; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _opalsong opalsong "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$@"
}
# words "LINE": the words of LINE, split at its spaces, the last one being the word to
# complete ("" completes an empty first word, "help " an empty second one).
words() {
  local rest=$1
  typed=()
  while [[ $rest == *" "* ]]; do typed+=("${rest%% *}"); rest=${rest#* }; done
  typed+=("$rest")
}
# offers "LINE" WORD...: every WORD is among the completions of LINE. lacks: none is.
offers() {
  local line=$1 got w; shift
  words "$line"
  got=$(cd "$work/empty" && completions opalsong "${typed[@]}")
  for w in "$@"; do
    grep -qxF -- "$w" <<<"$got" || { echo "  '$line' offers: $(tr '\n' ' ' <<<"$got")"; return 1; }
  done
}
lacks() {
  local line=$1 got w; shift
  words "$line"
  got=$(cd "$work/empty" && completions opalsong "${typed[@]}")
  for w in "$@"; do
    ! grep -qxF -- "$w" <<<"$got" || { echo "  '$line' offers $w"; return 1; }
  done
}

check "installed where bash-completion looks for a user's own" \
  test -f "$prefix/share/bash-completion/completions/opalsong"
check "bash-completion loads it by its own lookup" lacks "" "(no completion found)"
check "the commands" offers "" play info list scan prefs demo help
check "a command's options" offers "scan --" --jobs --timeout --relative --output
check "the global options after a command" offers "info x.hsc --" --config --quiet --json
check "play's options after a bare song" offers "x.hsc --" --from --seconds --fade
check "no option of another command" lacks "list --" --seconds --claim
check "the extensions --claim takes" offers "prefs --claim m" mid mad mkj mtk m
check "the extensions --unclaim takes" offers "prefs --rate 44100 --unclaim " hsc d00 rol dro
check "the cores" offers "info x.hsc --core " mame orvane
check "the rates" offers "play x.hsc --rate 4" 48000 44100
check "commands after help" offers "help p" play prefs
check "commands after a global option's value" offers "--config c.bin sc" scan

# Every extension the page lists, and no other, is offered to --claim.
page=$(HOME=$home XDG_CONFIG_HOME=$work/page "$prefix/bin/opalsong" prefs --json |
  jq -r '.controls[] | select(.class == "listbox") | .items[] | ltrimstr(".")' | sort)
offered=$(completions opalsong prefs --claim "" | sort)
check "the page's extensions are those --claim completes" test -n "$page" -a "$page" = "$offered"

man_page=$prefix/share/man/man1/opalsong.1
check "the manual page is installed" test -f "$man_page"
warnings=$(groff -man -ww -z "$man_page" 2>&1)
check "the manual page reads without warnings${warnings:+: $warnings}" test -z "$warnings"

echo "$failures failures"
exit $((failures > 0))
