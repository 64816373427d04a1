#!/usr/bin/env bash
# command_lines.sh LINUX_HOST WINDOWS_HOST EMULATOR... -- TABLE CORPUS WORK_FOLDER
# Every command line of TABLE through both host programs, which are one program built for two
# systems: each must give the table's exit status. Then what the Linux host and the Windows
# host keep alike beyond statuses: a refused play leaves no output, and a damaged settings
# store is used as far as it reads, kept beside the new one, which both hosts write alike.
set -euo pipefail
linux_host=$1 windows_host=$2; shift 2
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
table=$2 corpus=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work"
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

printf 'not a song at all' >"$work/junk.rad"
# An .hsc that AdPlug loads and plays nothing of: its order list ends where it begins.
head -c 3000 /dev/zero | tr '\0' '\377' >"$work/silent.hsc"
mkdir -p "$work/folder.d00" "$work/folder.wav" "$work/pack" "$work/stores" "$work/alone" \
  "$work/songs"
cp "$corpus/BEGIN.KSM" "$work/alone/"  # without its insts.dat
# Playlists with paths from their own folder, which both hosts read alike.
cp "$corpus/VIB_VOL3.D00" "$corpus/SMKEREM.HSC" "$work/pack/"
printf '#EXTM3U\r\n#EXTINF:36,Vibrants - Volly3\r\nVIB_VOL3.D00\r\nSMKEREM.HSC\r\n' >"$work/pack/two.m3u8"
printf '[playlist]\nFile1=SMKEREM.HSC\nFile2=VIB_VOL3.D00\nNumberOfEntries=2\n' >"$work/pack/two.pls"
printf 'VIB_VOL3.D00\ngone.hsc\n' >"$work/pack/gone.m3u"

# The Windows test host has no sound device; the Linux host is given none either, so that a
# line that would play on one (opalsong alone) is answered alike.
export SDL_AUDIODRIVER=no-such-driver

failures=0 case_number=0
# run SIDE ARGS...: one host, with a settings store of the case's own; standard output goes
# to SIDE.out, or where the case's ">FILE" sends it, or nowhere for ">&-" (closed).
run() {
  local side=$1; shift
  local store=$work/stores/$case_number.$side.bin
  local command
  if [ "$side" = linux ]; then
    command=("$linux_host" -q --config "$store" "$@")
  else
    command=("${emulator[@]}" "$windows_host" -q --config "$(windows_path "$store")" "$@")
  fi
  case $stdout_to in
    '') "${command[@]}" >"$side.out" 2>"$side.err" ;;
    '&-') "${command[@]}" >&- 2>"$side.err" ;;
    *) "${command[@]}" >"$stdout_to" 2>"$side.err" ;;
  esac
}

while IFS=$'\t' read -r want what args; do
  [[ -z $want || $want == \#* ]] && continue
  case_number=$((case_number + 1))
  linux_args=() windows_args=() stdout_to=''
  for word in $args; do
    if [[ $word == '>'* ]]; then stdout_to=${word#>}; continue; fi
    word=${word//@CORPUS@/$corpus}
    word=${word//@WORK@/$work}
    linux_args+=("$word")
    if [[ $word == /* ]]; then windows_args+=("$(windows_path "$word")"); else windows_args+=("$word"); fi
  done
  linux_status=0 windows_status=0
  run linux "${linux_args[@]}" || linux_status=$?
  run windows "${windows_args[@]}" || windows_status=$?
  if [ "$linux_status" = "$want" ] && [ "$windows_status" = "$want" ]; then
    echo "ok: $what: exit $want ($(head -c 100 windows.err | tr '\r\n' '  '))"
  else
    echo "FAILED: $what ($args): Linux $linux_status, Windows $windows_status, expected $want"
    echo "  Linux: $(head -c 300 linux.err | tr '\n' ' ')"
    echo "  Windows: $(head -c 300 windows.err | tr '\r\n' '  ')"
    failures=$((failures + 1))
  fi
done <"$table"
[ "$case_number" -gt 0 ] || { echo "FAILED: no cases in $table"; exit 1; }

for refused in out.wav out.ogg; do
  [ ! -e "$refused" ] || { echo "FAILED: a refused play left $refused"; failures=$((failures + 1)); }
done

# A damaged store: used as far as it reads, kept as STORE.damaged when the page saves anew.
printf '\x09\x00\x00\x00frequency\x04\x00\x00\x00\x44\xac' >linux.bin
cp linux.bin windows.bin
"$linux_host" -q --config linux.bin prefs --rate 22050 2>/dev/null || failures=$((failures + 1))
"${emulator[@]}" "$windows_host" -q --config windows.bin prefs --rate 22050 2>/dev/null \
  || failures=$((failures + 1))
for side in linux windows; do
  if [ ! -e "$side.bin.damaged" ]; then
    echo "FAILED: $side: the damaged store was not kept"; failures=$((failures + 1))
  elif cmp -s "$side.bin" "$side.bin.damaged"; then
    echo "FAILED: $side: the new store equals the damaged one"; failures=$((failures + 1))
  fi
done
if cmp linux.bin windows.bin; then
  echo "ok: both hosts saved the same store"
else
  failures=$((failures + 1))
fi
echo "$case_number command lines, $failures failures"
exit $((failures > 0))
