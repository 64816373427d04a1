#!/usr/bin/env bash
# bad_input.sh LINUX_HOST WINDOWS_HOST EMULATOR... -- CORPUS WORK_FOLDER
# What the Linux host refuses, the Windows host refuses with the same exit status: a missing
# file, a folder, an unclaimed extension, a song AdPlug does not recognise, usage errors (an
# unknown option, a subsong that is no number or past the song's). A damaged settings store
# is used as far as it reads, and kept beside the new one.
set -euo pipefail
linux_host=$1 windows_host=$2; shift 2
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
corpus=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

failures=0
# expect STATUS DESCRIPTION ARGS...: both hosts, the same arguments (paths as each spells them).
expect() {
  local want=$1 what=$2; shift 2
  local linux_args=() windows_args=() arg
  for arg in "$@"; do
    linux_args+=("$arg")
    if [[ $arg == /* ]]; then windows_args+=("$(windows_path "$arg")"); else windows_args+=("$arg"); fi
  done
  local linux_status=0 windows_status=0
  "$linux_host" -q --config linux.bin "${linux_args[@]}" >/dev/null 2>linux.err || linux_status=$?
  "${emulator[@]}" "$windows_host" --config windows.bin "${windows_args[@]}" >/dev/null 2>windows.err \
    || windows_status=$?
  if [ "$linux_status" = "$want" ] && [ "$windows_status" = "$want" ]; then
    echo "ok: $what: exit $want ($(head -c 120 windows.err | tr '\n' ' '))"
  else
    echo "FAILED: $what: Linux $linux_status, Windows $windows_status, expected $want"
    failures=$((failures + 1))
  fi
}

printf 'not a song at all' >"$work/junk.d00"
mkdir -p "$work/folder.d00"
expect 1 "missing file" play "$work/missing.d00" -o out.wav
expect 1 "folder" info "$work/folder.d00"
expect 1 "unclaimed extension" info "$corpus/GRABBAG.MID"
expect 1 "unrecognised song" play "$work/junk.d00" -o out.wav
expect 2 "no path" play
expect 2 "unknown core" prefs --core opl3
expect 2 "unknown option" info "$corpus/VIB_VOL3.D00" --bogus 1
expect 2 "subsong not a number" play "$corpus/VIB_VOL3.D00" -o out.wav --subsong -1
expect 2 "subsong past the song's" info "$corpus/VIB_VOL3.D00" --subsong 2
expect 0 "a good song" info "$corpus/VIB_VOL3.D00"
cp "$corpus/VIB_VOL3.D00" "$work/tüne.d00"  # a name inside the ANSI code page, given on the command line
expect 0 "a song named outside ASCII" play "$work/tüne.d00" -o out-good.wav --seconds 1
[ ! -e out.wav ] || { echo "FAILED: a refused play left out.wav"; failures=$((failures + 1)); }

# A damaged store: used as far as it reads, kept as STORE.damaged when the page saves anew.
printf '\x09\x00\x00\x00frequency\x04\x00\x00\x00\x44\xac' >linux.bin
cp linux.bin windows.bin
expect 0 "damaged store" prefs --rate 22050
for side in linux windows; do
  if [ -e "$side.bin.damaged" ] && cmp -s "$side.bin" linux.bin.damaged 2>/dev/null; then
    echo "FAILED: $side: the new store equals the damaged one"; failures=$((failures + 1))
  elif [ ! -e "$side.bin.damaged" ]; then
    echo "FAILED: $side: the damaged store was not kept"; failures=$((failures + 1))
  fi
done
cmp linux.bin windows.bin && echo "ok: both hosts saved the same store"  || failures=$((failures + 1))
exit $((failures > 0))
