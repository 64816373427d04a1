#!/usr/bin/env bash
# Runs every benchmark program once, briefly, only to keep them working (CI calls it after
# the normal suite): each benchmark for a moment, one repetition, and each kind of counted
# work once without valgrind. Fails when a program fails or a benchmark could not run (its
# song missing while OPALSONG_REQUIRE_CORPUS=1, or the bare loop not rendering the
# component's blocks). Timings from here mean nothing.
#
#   bench/smoke.sh [BUILD_DIR]     (default build; configured with -DOPALSONG_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
corpus=${OPALSONG_SHARED_DIR:-$(cd .. && pwd)/shared}/corpus

if [ ! -f "$corpus/SMKEREM.HSC" ]; then
  if [ "${OPALSONG_REQUIRE_CORPUS:-0}" = 1 ]; then
    echo "bench smoke: no corpus at $corpus and OPALSONG_REQUIRE_CORPUS=1" >&2
    exit 1
  fi
  echo "bench smoke: no corpus at $corpus; skipped (fails with OPALSONG_REQUIRE_CORPUS=1)"
  exit 0
fi

status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export OPALSONG_BENCH_BLOCKS=4  # blocks per decoding benchmark
for program in decode_bench info_bench subsong_bench; do
  echo "-- opalsong_$program"
  if ! "$build/bench/opalsong_$program" --benchmark_min_time=0.001 --benchmark_repetitions=1 \
    --benchmark_color=false >"$log" 2>&1; then
    cat "$log"
    status=1
  elif grep -q "skipped or failed" "$log"; then
    grep "skipped or failed\|ERROR" "$log"
    status=1
  else
    grep -c "/component[/ ]" "$log" | sed 's/$/ benchmarks of the component ran/'
  fi
done

count=$build/bench/opalsong_bench_count
for side in component bare; do
  "$count" decode "$side" "$corpus/VIB_VOL3.D00" 0 48000 2 >/dev/null || status=1
  "$count" info "$side" "$corpus/VIB_VOL3.D00" 1 >/dev/null || status=1
  "$count" subsongs "$side" "$corpus/VIB_VOL3.D00" 1 >/dev/null || status=1
done
[ $status = 0 ] && echo "-- opalsong_bench_count: every kind of work runs"

"$build/bench/opalsong_bare_play" "$corpus/VIB_VOL3.D00" 1 44100 "$log.wav" && [ -s "$log.wav" ] &&
  echo "-- opalsong_bare_play: wrote its WAV file" || status=1
rm -f "$log.wav"
echo "-- opalsong_start_bench"
"$build/bench/opalsong_start_bench" 2 || status=1
exit $status
