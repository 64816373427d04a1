#!/usr/bin/env bash
# compare_info.sh LINUX_HOST WINDOWS_HOST EMULATOR... -- SONG WORK_FOLDER
# The track information of SONG as foo_opalsong.dll writes it (`info --json` of opalsong-win
# under Wine) and as foo_opalsong.so does (`info --json` of opalsong), with one settings store
# written by the Windows page that claims the three extensions not claimed by default, so that
# every corpus song opens: the same length, to the last bit of its double, and the same meta
# and technical fields, names and values, in the same order. The fields are compared, not the
# text of the two outputs (their paths differ, for one).
set -euo pipefail
linux_host=$1 windows_host=$2; shift 2
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
song=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
windows() { "${emulator[@]}" "$windows_host" "$@"; }
windows --config settings.bin prefs --claim mid --claim s3m --claim m >/dev/null
# The fields as lists of name and value, so that their order is compared too.
fields='{length, meta: (.meta | to_entries), info: (.info | to_entries)}'
"$linux_host" -q --config settings.bin info --json "$song" | jq -S "$fields" >linux.json
# Wine sees the Unix root as drive Z:.
windows --config settings.bin info --json "Z:${song//\//\\}" | jq -S "$fields" >windows.json
if cmp -s linux.json windows.json; then
  echo "same: $(jq -c '{length, meta: (.meta | length), info: (.info | length)}' linux.json)"
else
  echo "DIFFERENT (Linux, then Windows):"
  diff linux.json windows.json || true
  exit 1
fi
