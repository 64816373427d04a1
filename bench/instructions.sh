#!/usr/bin/env bash
# Instruction counts under callgrind, which do not depend on how busy the machine is: the
# component's work next to its bare counterpart, counted by opalsong_bench_count, with the
# ratio of the two. Both sides must print the same result (blocks and their hash, the length,
# the entries), or the row says so.
#
#   bench/instructions.sh [BUILD_DIR]      (default build-bench; built with the benchmarks)
#   BLOCKS=64 TIMES=10 KINDS="decode info subsongs" bench/instructions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
count=$build/bench/opalsong_bench_count
corpus=${OPALSONG_SHARED_DIR:-$(cd .. && pwd)/shared}/corpus
blocks=${BLOCKS:-64}
times=${TIMES:-10}
kinds=${KINDS:-decode info subsongs}

if [ ! -x "$count" ]; then
  echo "no $count: configure with -DOPALSONG_BUILD_BENCH=ON and build first" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions KIND SIDE ARGS...: prints "IR|OUTPUT"
instructions() {
  local out=$work/out err=$work/err
  valgrind --tool=callgrind --toggle-collect=opalsong_counted_work \
    --callgrind-out-file="$work/callgrind.out" "$count" "$@" >"$out" 2>"$err" || {
    echo "0|failed: $(tail -1 "$err")"
    return
  }
  local ir
  ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$err")
  echo "${ir:-0}|$(cat "$out")"
}

row() {  # row LABEL TARGET KIND ARGS... (SIDE goes after KIND)
  local label=$1 target=$2 kind=$3
  shift 3
  local song=$1
  shift
  local a b
  a=$(instructions "$kind" component "$song" "$@")
  b=$(instructions "$kind" bare "$song" "$@")
  local same=same
  [ "${a#*|}" = "${b#*|}" ] || same="DIFFERENT (${a#*|} / ${b#*|})"
  awk -v label="$label" -v a="${a%%|*}" -v b="${b%%|*}" -v target="$target" -v same="$same" \
    'BEGIN {
       r = b > 0 ? a / b : 0
       t = target == "-" ? "" : sprintf("<= %s %s", target, (b > 0 && r <= target) ? "met" : "MISSED")
       printf "%-40s %14d %14d %8.4f  %-14s %s\n", label, a, b, r, t, same
     }'
}

printf "%-40s %14s %14s %8s  %-14s %s\n" "work" "component Ir" "bare Ir" "ratio" "target" "result"
for kind in $kinds; do
  case $kind in
    decode)
      for song in CHILD1.XSM SMKEREM.HSC VIB_VOL3.D00 WONDERIN.WLF dro_v2.dro; do
        for core in 0 1; do
          name=$([ $core = 0 ] && echo mame || echo ken)
          for rate in 48000 44100; do
            row "decode/$song/$name/$rate ($blocks blocks)" 1.02 decode "$corpus/$song" $core $rate "$blocks"
          done
        done
      done
      ;;
    info|subsongs)
      target=$([ "$kind" = info ] && echo 1.05 || echo -)
      for song in SMKEREM.HSC PLAYMUS1.SNG WONDERIN.WLF MARIO.A2M TU_BLESS.AMD VIB_VOL3.D00 \
        BEGIN.KSM SNDTRACK.CMF ice_thnk.sci DTM-TRK1.DTM ALLOYRUN.RAD inc.raw flash.xad \
        HIP_D.ROL CHILD1.XSM dro_v2.dro; do
        row "$kind/$song (x$times)" "$target" "$kind" "$corpus/$song" "$times"
      done
      ;;
    *) echo "unknown kind $kind" >&2; exit 2 ;;
  esac
done
