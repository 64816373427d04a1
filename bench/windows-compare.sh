#!/usr/bin/env bash
# bench/windows-compare.sh [ROUNDS]: decoding time of foo_opalsong.dll under Wine against
# foo_opalsong.so on Linux, whole songs through each host's play command (both cores,
# 48000 Hz, one settings store written by the Windows page), rounds alternating, medians.
# Wine's start-up is left out: each Windows time has the median time of an info command on
# the same song (start-up, load, open, length) taken off, and so has each Linux time its own.
# Needs build (Linux) and build-win (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
songs=(SMKEREM.HSC VIB_VOL3.D00 WONDERIN.WLF dro_v2.dro)
corpus=$(cd ../shared/corpus && pwd)
source scripts/common.sh
prefix=$PWD/build-win/wine-prefix
wine_run=(scripts/wine-run.sh "$prefix")
linux=(build/hostapp/opalsong -q)
windows=("${wine_run[@]}" build-win/bin/opalsong-win.exe)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# One Wine session for the whole run, so that no round pays for starting one.
wine_session_start "$prefix"
trap 'WINEPREFIX=$prefix wineserver -k; rm -rf "$work"' EXIT
printf '%-14s %-6s %10s %10s %8s\n' song core linux_s wine_s ratio
for core in mame orvane; do
  "${windows[@]}" --config "$work/s.bin" prefs --core "$core" >/dev/null 2>&1
  for song in "${songs[@]}"; do
    : >"$work/l" && : >"$work/w" && : >"$work/li" && : >"$work/wi"
    for _ in $(seq "$rounds"); do
      seconds "${linux[@]}" --config "$work/s.bin" play "$corpus/$song" -o "$work/l.wav" >>"$work/l"
      seconds "${windows[@]}" --config "$work/s.bin" play "Z:$corpus/$song" -o "$work/w.wav" >>"$work/w"
      seconds "${linux[@]}" --config "$work/s.bin" info "$corpus/$song" >>"$work/li"
      seconds "${windows[@]}" --config "$work/s.bin" info "Z:$corpus/$song" >>"$work/wi"
    done
    l=$(awk -v a="$(median <"$work/l")" -v b="$(median <"$work/li")" 'BEGIN {print a - b}')
    w=$(awk -v a="$(median <"$work/w")" -v b="$(median <"$work/wi")" 'BEGIN {print a - b}')
    printf '%-14s %-6s %10.3f %10.3f %8.2f\n' "$song" "$core" "$l" "$w" \
      "$(awk -v a="$w" -v b="$l" 'BEGIN {print a / b}')"
  done
done
