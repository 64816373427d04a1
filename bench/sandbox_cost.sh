#!/usr/bin/env bash
# What the workers' sandbox costs a scan: `opalsong scan` over COPIES copies of the corpus
# (companions included), confined as always against the same build unconfined (the test
# suite's old-kernel library preloaded, so that the kernel seems to offer neither Landlock nor
# seccomp), or against another build's program given as BASELINE (for example one of main).
# Alternating runs, ROUNDS of each, medians, with --jobs 1 and --jobs as many as processors:
# wall time, against the target of a confined scan within 2 % of the other, and processor
# time (user and system, the workers included), which a busy shared machine disturbs less.
#
#   bench/sandbox_cost.sh [BUILD_DIR]          (default build-bench)
#   ROUNDS=21 COPIES=128 BASELINE=/tmp/main/build-bench/hostapp/opalsong bench/sandbox_cost.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build=${1:-build-bench}
rounds=${ROUNDS:-11}
copies=${COPIES:-128}
corpus=${OPALSONG_SHARED_DIR:-$(cd .. && pwd)/shared}/corpus
cores=$(jobs_count)
[ -f "$corpus/SMKEREM.HSC" ] || { echo "no corpus at $corpus" >&2; exit 1; }

echo "building $build (Release)..." >&2
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$cores" --target opalsong foo_opalsong opalsong_old_kernel_shim >/dev/null
opalsong=$build/hostapp/opalsong
if [ -n "${BASELINE:-}" ]; then
  baseline=("$BASELINE")
  baseline_name="$BASELINE"
else
  baseline=(env "LD_PRELOAD=$build/tests/reliability/opalsong_old_kernel_shim.so"
    OPALSONG_KERNEL_LACKS=landlock,seccomp "$opalsong")
  baseline_name="the same build, unconfined"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scan" "$work/tmp"
for ((i = 1; i <= copies; i++)); do cp -r "$corpus" "$work/scan/copy$i"; done
files=$(find "$work/scan" -type f | wc -l)
"$opalsong" -q --config "$work/settings.bin" prefs --rate 48000 >/dev/null

# run NAME CMD...: one scan; appends "WALL CPU" (seconds) to $work/NAME and keeps its
# playlist.
run() {
  local name=$1 start end
  shift
  start=$EPOCHREALTIME
  TMPDIR=$work/tmp /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" -q --config "$work/settings.bin" \
    scan "$work/scan" --jobs "$jobs" -o "$work/$name.m3u8" >/dev/null 2>"$work/stderr" || {
    echo "failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v cpu="$(tail -1 "$work/cpu")" \
    'BEGIN { split(cpu, c, " "); printf "%.6f %.2f\n", e - s, c[1] + c[2] }' >>"$work/$name"
}

# median NAME COLUMN
median() {
  awk -v c="$2" '{ print $c }' "$work/$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "The workers' sandbox: $(date -u '+%Y-%m-%d %H:%M UTC'), $cores processors," \
  "load $(cut -d' ' -f1-3 /proc/loadavg); $("$opalsong" --version | sed -n 's/^sandbox[^:]*: //p')"
echo "scan of $files files, medians of $rounds alternating rounds; baseline: $baseline_name"
printf "%-10s %-5s %12s %12s %8s  %s\n" "jobs" "what" "confined" "baseline" "ratio" "target"
for jobs in 1 "$cores"; do
  for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
      run "confined-$jobs" "$opalsong"; run "baseline-$jobs" "${baseline[@]}"
    else
      run "baseline-$jobs" "${baseline[@]}"; run "confined-$jobs" "$opalsong"
    fi
  done
  cmp -s "$work/confined-$jobs.m3u8" "$work/baseline-$jobs.m3u8" ||
    { echo "the playlists differ at --jobs $jobs" >&2; exit 1; }
  awk -v a="$(median "confined-$jobs" 1)" -v b="$(median "baseline-$jobs" 1)" -v j="$jobs" 'BEGIN {
    r = a / b; printf "%-10s %-5s %10.3f s %10.3f s %8.4f  <= 1.02 %s\n", j, "wall", a, b, r, r <= 1.02 ? "met" : "MISSED" }'
  awk -v a="$(median "confined-$jobs" 2)" -v b="$(median "baseline-$jobs" 2)" -v j="$jobs" 'BEGIN {
    printf "%-10s %-5s %10.2f s %10.2f s %8.4f\n", j, "cpu", a, b, a / b }'
done
