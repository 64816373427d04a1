#!/usr/bin/env bash
# compare_decode.sh LINUX_HOST WINDOWS_HOST EMULATOR... -- SONG WORK_FOLDER
# Decodes SONG with both cores at 48000 and 44100 Hz, once whole (up to 120 s) and once from a
# seek to the middle of that for 10 s: each time by foo_opalsong.dll in opalsong-win under Wine
# and by foo_opalsong.so in opalsong. Both use the same settings store, written by the
# Windows page, and must write the same samples in the same format (the Linux host also tags
# its file, so the files themselves differ).
set -euo pipefail
linux_host=$1 windows_host=$2; shift 2
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
song=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
windows() { "${emulator[@]}" "$windows_host" "$@"; }
# The format line and the raw samples of a WAV file.
samples() { echo "$(soxi -r "$1") Hz, $(soxi -c "$1") channels, $(soxi -b "$1") bits" && sox "$1" -t raw "$2"; }

whole=120
# Wine sees the Unix root as drive Z:.
windows_song="Z:${song//\//\\}"
status=0
for core in mame orvane; do
  for rate in 48000 44100; do
    store=$core-$rate.bin
    windows --config "$store" prefs --rate $rate --core $core --claim mid --claim s3m --claim m \
      >/dev/null
    if [ -z "${seek:-}" ]; then
      # The middle of what the whole decode covers: the song's length, at most 120 s.
      seek=$("$linux_host" -q --config "$store" info --json "$song" |
        jq -r --argjson whole $whole '[.length, $whole] | min / 2')
    fi
    for part in "whole:--seconds $whole" "seek:--from $seek --seconds 10"; do
      read -ra range <<<"${part#*:}"
      windows --config "$store" play "$windows_song" -o windows.wav "${range[@]}" 2>/dev/null
      "$linux_host" -q --config "$store" play "$song" -o linux.wav "${range[@]}"
      windows_format=$(samples windows.wav windows.raw) linux_format=$(samples linux.wav linux.raw)
      what="$core $rate Hz, ${part%%:*} (${range[*]})"
      if [ "$windows_format" = "$linux_format" ] && cmp -s windows.raw linux.raw; then
        echo "same: $what: $linux_format, $(stat -c %s linux.raw) bytes of samples"
      else
        echo "DIFFERENT: $what: $windows_format / $linux_format: $(cmp windows.raw linux.raw 2>&1 | head -1)"
        status=1
      fi
    done
  done
done
# The decodes of a song that differs stay for a look.
[ $status -ne 0 ] || rm -f windows.wav linux.wav windows.raw linux.raw
exit $status
