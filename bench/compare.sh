#!/usr/bin/env bash
# Opalsong next to what a user would otherwise pick, Debian's adplay (AdPlug's own player
# with its disk writer), in one run: builds in release mode, then prints one table.
#
#   bench/compare.sh [BUILD_DIR]          (default build-bench)
#   ROUNDS=7 COPIES=256 SONGS="SMKEREM.HSC dro_v2.dro" JOBS="1 2 4" bench/compare.sh
#
# Rows, each measured side by side in the same run, alternating, ROUNDS times, medians:
#   play   `opalsong play SONG -o OUT.wav` against `adplay -O disk -o --stereo -f RATE -e satoh`
#          (MAME core) and `-e ken` (the second core), per song, rate and core: wall time, and
#          peak memory (maximum resident set size), each as opalsong / adplay; "audio" is how
#          much sound each wrote, opalsong / adplay. Beside them the bare decoding loop
#          (bench/bare_play.cpp: AdPlug ticked into its emulator, blocks written through
#          libsndfile, nothing else) against 1.05 for opalsong's time.
#   start  the time from the command to the first block handed to the sound device, on the
#          built-in demo song (opalsong_start_bench), against 50 ms.
#   scan   `opalsong scan` over COPIES copies of the corpus with --jobs 1, 2, 4, ... up to the
#          processor count: wall time and the speed-up over one job, against 0.95 x the
#          machine's ceiling for as many processes at that moment (the machine is shared),
#          from independent one-job scans over 1/N of the copies each, run together.
# The shared corpus is copied into a temporary folder for the scan, never into the project.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

build=${1:-build-bench}
rounds=${ROUNDS:-5}
copies=${COPIES:-256}
songs=${SONGS:-SMKEREM.HSC VIB_VOL3.D00 WONDERIN.WLF dro_v2.dro}
rates=${RATES:-48000 44100}
corpus=${OPALSONG_SHARED_DIR:-$(cd .. && pwd)/shared}/corpus
cores=$(jobs_count)
if [ -z "${JOBS:-}" ]; then
  JOBS=""
  for ((n = 1; n < cores; n *= 2)); do JOBS+="$n "; done
  JOBS+="$cores"
fi

ensure_packages adplay time
[ -f "$corpus/SMKEREM.HSC" ] || { echo "no corpus at $corpus" >&2; exit 1; }

echo "building $build (Release)..." >&2
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$cores" --target opalsong foo_opalsong opalsong_bare_play \
  opalsong_start_bench >/dev/null
opalsong=$build/hostapp/opalsong
bare=$build/bench/opalsong_bare_play

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One settings store per core and rate, made through the preferences page as a user would.
config() { echo "$work/settings-$1-$2.bin"; }
for rate in $rates; do
  for core in mame orvane; do
    "$opalsong" -q --config "$(config "$core" "$rate")" prefs --rate "$rate" --core "$core" >/dev/null
  done
done

# run NAME CMD...: runs CMD once; appends "SECONDS KB" (wall time, peak memory) to $work/NAME.
run() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" || {
    echo "failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }') $(tail -1 "$work/rss")" \
    >>"$work/$name"
}

# median NAME COLUMN
median() {
  awk -v c="$2" '{ print $c }' "$work/$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

frames() { echo $((($(stat -c %s "$1") - 44) / 4)); }

line() { printf "%-44s %-6s %12s %12s %8s  %s\n" "$@"; }

echo "Opalsong against adplay: $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -m), $cores processors," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $rounds rounds; ratio = opalsong / adplay (time, peak memory), speed-up = jobs 1 / jobs N"
line "row" "what" "opalsong" "adplay" "ratio" "target"

for song in $songs; do
  for rate in $rates; do
    for core in mame orvane; do
      emulator=$([ $core = mame ] && echo satoh || echo ken)
      core_number=$([ $core = mame ] && echo 0 || echo 1)
      key="$song-$rate-$core"
      for ((round = 1; round <= rounds; round++)); do
        ours=(run "$key-ours" "$opalsong" -q --config "$(config $core "$rate")" play "$corpus/$song" -o "$work/ours.wav")
        theirs=(run "$key-adplay" adplay -q -O disk -d "$work/adplay.wav" -o --stereo -f "$rate" -e "$emulator" "$corpus/$song")
        loop=(run "$key-bare" "$bare" "$corpus/$song" "$core_number" "$rate" "$work/bare.wav")
        if ((round % 2)); then "${ours[@]}"; "${theirs[@]}"; "${loop[@]}"; else "${loop[@]}"; "${theirs[@]}"; "${ours[@]}"; fi
      done
      t_ours=$(median "$key-ours" 1) t_theirs=$(median "$key-adplay" 1)
      m_ours=$(median "$key-ours" 2) m_theirs=$(median "$key-adplay" 2)
      audio=$(awk -v a="$(frames "$work/ours.wav")" -v b="$(frames "$work/adplay.wav")" 'BEGIN { printf "%.4f", a / b }')
      label="play $song $rate $core/$emulator"
      awk -v a="$t_ours" -v b="$t_theirs" -v l="$label" -v au="$audio" 'BEGIN {
        r = a / b; printf "%-44s %-6s %10.3f s %10.3f s %8.3f  <= 1.00 %s (audio %s)\n", l, "time", a, b, r, r <= 1 ? "met" : "MISSED", au }'
      awk -v a="$m_ours" -v b="$m_theirs" -v l="$label" 'BEGIN {
        r = a / b; printf "%-44s %-6s %9d KB %9d KB %8.3f  <= 1.00 %s\n", l, "memory", a, b, r, r <= 1 ? "met" : "MISSED" }'
      t_bare=$(median "$key-bare" 1)
      audio=$(awk -v a="$(frames "$work/ours.wav")" -v b="$(frames "$work/bare.wav")" 'BEGIN { printf "%.4f", a / b }')
      awk -v a="$t_ours" -v b="$t_bare" -v l="$label" -v au="$audio" 'BEGIN {
        r = a / b; printf "%-44s %-6s %10.3f s %8.3f s*  %8.3f  <= 1.05 %s (audio %s)\n", l, "bare", a, b, r, r <= 1.05 ? "met" : "MISSED", au }'
    done
  done
done

# Many copies of the corpus, companions included, for the scan.
mkdir -p "$work/scan"
for ((i = 1; i <= copies; i++)); do cp -r "$corpus" "$work/scan/copy$i"; done
files=$(find "$work/scan" -type f | wc -l)
read -r -a job_counts <<<"$JOBS"

# The machine's own ceiling for N processes right now (it is shared): N independent one-job
# scans, each over every N-th copy, started together; no coordination between them at all.
ceiling() {
  local n=$1 k start end
  start=$EPOCHREALTIME
  for ((k = 1; k <= n; k++)); do
    local part=()
    for ((i = k; i <= copies; i += n)); do part+=("$work/scan/copy$i"); done
    "$opalsong" -q --config "$(config mame 48000)" scan "${part[@]}" --jobs 1 \
      -o "$work/part$k.m3u8" >/dev/null 2>&1 &
  done
  wait
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f 0\n", e - s }' >>"$work/ceiling-$n"
}

for ((round = 1; round <= rounds; round++)); do
  # A different job count goes first in each round.
  count=${#job_counts[@]}
  for ((k = 0; k < count; k++)); do
    jobs=${job_counts[$(((k + round - 1) % count))]}
    run "scan-$jobs" "$opalsong" -q --config "$(config mame 48000)" scan "$work/scan" --jobs "$jobs" -o "$work/list.m3u8"
    ceiling "$jobs"
  done
done
entries=$(grep -c '^#EXTINF' "$work/list.m3u8" || true)
t_one=$(median scan-1 1)
for jobs in "${job_counts[@]}"; do
  t=$(median "scan-$jobs" 1)
  c=$(median "ceiling-$jobs" 1)
  awk -v t="$t" -v c="$c" -v one="$t_one" -v j="$jobs" \
    -v l="scan $files files ($entries entries), --jobs $jobs" 'BEGIN {
    s = one / t; ceiling = one / c; target = 0.95 * ceiling
    printf "%-44s %-6s %10.3f s %12s %8.2f  >= %.2f %s (0.95 x the machine ceiling %.2f)\n", l, "speed", t, "",
      s, target, (s >= target ? "met" : "MISSED"), ceiling }'
done
echo "machine ceiling: the speed-up of N independent one-job scans over 1/N of the copies each, run together"
echo "* bare: the bare decoding loop writing the same WAV file, in place of adplay"
"$build/bench/opalsong_start_bench" $((rounds * 6))
