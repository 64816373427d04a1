#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz) and runs one of them, or all in turn, for a fixed time each.
#
#   fuzz/run.sh TARGET SECONDS    e.g. fuzz/run.sh gcvt 600
#   fuzz/run.sh all SECONDS       every target, SECONDS each
#   fuzz/run.sh list              the target names
#
# adplug_loaders runs once per format family (one AdPlug player each): "adplug_loaders" runs
# every family for SECONDS, "adplug_loaders:FAMILY" one of them. Its seeds are the songs of
# ../shared/corpus and ../shared/players, the files of ../shared/hostile and of
# tests/data/adplug-crashes with the extensions the family's player lists, and the fixtures
# of fuzz/corpus/adplug_loaders-FAMILY (fuzz/make_seeds.py writes them, and the short round
# checks that the family's player loads each one). Under "all"
# (the short round of ./test.sh) each family only replays its seeds, without mutating them:
# AdPlug may hold faults not found yet (and those found and not mended are listed in
# fuzz/adplug_loaders.open), and a round that met one by chance would fail one run in some;
# the seeds hold every fault that is mended, so the round checks that each stays mended.
# "adplug_loaders:FAMILY,FAMILY..." runs the families named.
# OPALSONG_FUZZ_JOBS=N (N > 1) runs N processes in libFuzzer's fork mode, which goes on past a
# fault and keeps each one. OPALSONG_FUZZ_PARALLEL=M runs M AdPlug families at a time (M times
# N processes in all); the figures of each are its own line, as in turn. OPALSONG_FUZZ_RUNS=R
# stops each run after R executions (the processes' sum in fork mode), if SECONDS have not
# run out first.
# OPALSONG_FUZZ_BUILD=FOLDER builds and runs in FOLDER instead of build-fuzz; a folder once
# configured with -DOPALSONG_FUZZ_ADPLUG_TRACE_CMP=OFF keeps AdPlug's comparisons untraced,
# which runs the families that walk long songs faster (fuzz/CMakeLists.txt says what it costs).
#
# Before each run the target's seeds are copied into build-fuzz/fuzz-corpus/TARGET under
# their SHA-1, the name libFuzzer gives the units it keeps there, so each is held once and a
# run starts from them in either mode (fork mode ignores -seed_inputs). The run keeps what it
# finds there too, so a later run goes on from it. A fault stops the
# target, leaves the input in build-fuzz/fuzz-artifacts/TARGET/ and makes the script fail;
# replay it with build-fuzz/fuzz/fuzz_TARGET FILE (adplug_loaders: with
# OPALSONG_ADPLUG_FAMILY=FAMILY and
# OPALSONG_ADPLUG_COMPANIONS=../shared/corpus:../shared/players:fuzz/corpus/adplug_companions).
# Each run appends one line of figures to build-fuzz/fuzz-figures.txt: the seeds the run
# started from as libFuzzer counted them, its executions, and the coverage it ended at.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(settings_restore path_claims gcvt archive_staging block_schedule adplug_loaders)
build=${OPALSONG_FUZZ_BUILD:-build-fuzz}
shared=$(cd .. && pwd)/shared
jobs=${OPALSONG_FUZZ_JOBS:-1}
parallel=${OPALSONG_FUZZ_PARALLEL:-1}

usage() {
  echo "usage: fuzz/run.sh TARGET|all SECONDS   (targets: ${targets[*]})" >&2
  exit 2
}

[ "${1:-}" = list ] && { printf '%s\n' "${targets[@]}"; exit 0; }
[ $# -eq 2 ] || usage
which=$1 seconds=$2
[[ $seconds =~ ^[0-9]+$ ]] || usage
if [ "$which" = all ]; then
  selected=("${targets[@]}")
else
  printf '%s\n' "${targets[@]}" | grep -qx -- "${which%%:*}" || usage
  selected=("$which")
fi

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target opalsong_fuzz -j "$(jobs=$(nproc 2>/dev/null || echo 2); echo $((jobs > 6 ? 6 : jobs)))"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The staging target writes its copies here, never into the real temporary folder; the
# AdPlug target its songs (in RAM where there is a /dev/shm).
scratch=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT

# A run that fails leaves a mark here, so that runs made in the background count too.
failed() { touch "$scratch/failed-$1"; }

# plant_seeds NAME FILE...: the files copied into the run's corpus folder under their SHA-1.
plant_seeds() {
  local corpus=$build/fuzz-corpus/$1 file sum; shift
  mkdir -p "$corpus"
  for file in "$@"; do
    sum=$(sha1sum <"$file")
    [ -e "$corpus/${sum%% *}" ] || cp "$file" "$corpus/${sum%% *}"
  done
}

# fuzz_one NAME SECONDS BINARY [OPTION...]: one run from the corpus folder, its figures appended.
fuzz_one() {
  local name=$1 time=$2 binary=$3; shift 3
  local corpus=$build/fuzz-corpus/$name artifacts=$build/fuzz-artifacts/$name
  local log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  local options=(-max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$artifacts/" "$@")
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  [ -n "${OPALSONG_FUZZ_RUNS:-}" ] && [[ " $* " != *" -runs=0 "* ]] &&
    options+=(-runs="$OPALSONG_FUZZ_RUNS")
  local before after result=ok
  before=$(find "$artifacts" -type f | wc -l)
  local what="for ${time}s"
  [[ " $* " == *" -runs=0 "* ]] && what="over its seeds only"
  echo "== fuzz $name $what"
  TMPDIR=$scratch "$binary" "${options[@]}" "$corpus" >"$log" 2>&1 || result=FAULT
  after=$(find "$artifacts" -type f | wc -l)
  [ "$after" -gt "$before" ] && result=FAULT
  if [ $result = FAULT ]; then
    failed "$name"
    tail -n 60 "$log" >&2
  fi
  local runs rate seeds coverage
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ -z "$runs" ]; then  # fork mode: the parent's last progress line
    runs=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$log" | tail -n 1)
    local elapsed
    elapsed=$(sed -n 's/^#[0-9]*: .* time: \([0-9]*\)s.*/\1/p' "$log" | tail -n 1)
    [ -n "$runs" ] && [ "${elapsed:-0}" -gt 0 ] && rate=$((runs / elapsed))
  fi
  # What the run started from, as its first status line says: the files of the corpus folder
  # (one process), or those of them that the first merge kept (fork mode).
  seeds=$(sed -n 's/^INFO: seed corpus: files: \([0-9]*\) .*/\1/p
    s/^INFO: -fork=[0-9]*: \([0-9]*\) seed inputs.*/\1/p' "$log" | head -n 1)
  # The last status line's coverage: "cov" (covered points; one process and fork mode count
  # them differently, so compare a family only with itself) and "ft" (features, the same in
  # both modes).
  coverage=$(sed -n 's/^#[0-9]*:*[[:space:]].*cov: \([0-9]*\) ft: \([0-9]*\) .*/\1 \2/p' "$log" |
    tail -n 1)
  [ -n "$coverage" ] || coverage="? ?"
  local units
  units=$(find "$corpus" -type f | wc -l)
  local line="$(date -u +%Y-%m-%dT%H:%MZ) $name seconds=$time seeds=${seeds:-0} executions=${runs:-?} per_second=${rate:-?} coverage=${coverage% *} features=${coverage#* } corpus=$units faults=$((after - before)) result=$result"
  echo "$line" | tee -a "$build/fuzz-figures.txt"
}

# family_seeds EXTENSIONS...: the files of ../shared and of the kept inputs with those extensions.
family_seeds() {
  local extension file
  for extension in "$@"; do
    for file in "$shared"/corpus/* "$shared"/players/* "$shared"/hostile/* \
        tests/data/adplug-crashes/*; do
      [[ ${file,,} == *."$extension" ]] && echo "$file"
    done
  done
}

for target in "${selected[@]}"; do
  binary=$build/fuzz/fuzz_${target%%:*}
  if [ ! -x "$binary" ]; then
    echo "== $target: not built yet, skipped" >&2
    continue
  fi
  if [ "${target%%:*}" != adplug_loaders ]; then
    plant_seeds "$target" fuzz/corpus/"$target"/*
    fuzz_one "$target" "$seconds" "$binary"
    continue
  fi
  export OPALSONG_ADPLUG_COMPANIONS=$shared/corpus:$shared/players:$PWD/fuzz/corpus/adplug_companions
  while read -r family extensions; do
    [ "$target" = adplug_loaders ] || [[ ,${target#*:}, == *,"$family",* ]] || continue
    export OPALSONG_ADPLUG_FAMILY=$family
    fixtures=()
    # (none when the folder is missing or empty)
    [ -d "fuzz/corpus/adplug_loaders-$family" ] &&
      fixtures=($(find "fuzz/corpus/adplug_loaders-$family" -type f | sort))
    # A fixture made for the family that its player refuses would seed nothing.
    if [ ${#fixtures[@]} -gt 0 ] &&
        ! OPALSONG_ADPLUG_MUST_LOAD=1 TMPDIR=$scratch "$binary" "${fixtures[@]}" \
          >"$scratch/fixtures.log" 2>&1; then
      echo "!! adplug_loaders-$family: a fixture of fuzz/corpus/adplug_loaders-$family does not load" >&2
      grep -v '^INFO\|^Running\|^Executed' "$scratch/fixtures.log" >&2
      failed "fixtures-$family"
    fi
    replay=()
    [ "$which" = all ] && replay=(-runs=0)
    # shellcheck disable=SC2086
    mapfile -t seed_files < <(family_seeds $extensions)
    plant_seeds "adplug_loaders-$family" "${seed_files[@]}" "${fixtures[@]}"
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    # Each input is loaded and its song walked twice (the second time over other heap
    # contents): the longest walk, 2^20 ticks (lds-0076-timer-word-1.lds), took 21 s for both
    # on a loaded machine, so the hang guard (and the slow-input report, which would count as
    # a fault here) is 60 s.
    fuzz_one "adplug_loaders-$family" "$seconds" "$binary" -timeout=60 -report_slow_units=60 \
      "${replay[@]}" </dev/null &
  done < <(OPALSONG_ADPLUG_FAMILY=list "$binary")
  wait
done
if compgen -G "$scratch/failed-*" >/dev/null; then exit 1; fi
