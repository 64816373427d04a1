#!/usr/bin/env bash
# compare_decode.sh LINUX_HOST WINDOWS_HOST EMULATOR... -- SONG WORK_FOLDER
# Decodes SONG with both cores at 48000 and 44100 Hz, from a seek 5 s in, for 10 s: once by
# foo_opalsong.dll in opalsong-win under Wine and once by foo_opalsong.so in opalsong. Both
# use the same settings store, written by the Windows page, and must write the same samples
# in the same format (the Linux host also tags its file, so the files themselves differ).
set -euo pipefail
linux_host=$1 windows_host=$2; shift 2
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
song=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
windows() { "${emulator[@]}" "$windows_host" "$@"; }
# The format line and the raw samples of a WAV file.
samples() { echo "$(soxi -r "$1") Hz, $(soxi -c "$1") channels, $(soxi -b "$1") bits" && sox "$1" -t raw "$2"; }

# Wine sees the Unix root as drive Z:.
windows_song="Z:${song//\//\\}"
status=0
for core in mame orvane; do
  for rate in 48000 44100; do
    store=$core-$rate.bin
    windows --config "$store" prefs --rate $rate --core $core --claim mid --claim s3m --claim m \
      >/dev/null
    windows --config "$store" play "$windows_song" -o windows.wav --from 5 --seconds 10 2>/dev/null
    "$linux_host" -q --config "$store" play "$song" -o linux.wav --from 5 --seconds 10
    windows_format=$(samples windows.wav windows.raw) linux_format=$(samples linux.wav linux.raw)
    if [ "$windows_format" = "$linux_format" ] && cmp -s windows.raw linux.raw; then
      echo "same: $core $rate Hz ($linux_format, $(stat -c %s linux.raw) bytes of samples)"
    else
      echo "DIFFERENT: $core $rate Hz: $windows_format / $linux_format: $(cmp windows.raw linux.raw 2>&1 | head -1)"
      status=1
    fi
  done
done
exit $status
