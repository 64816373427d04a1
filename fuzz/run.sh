#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz) and runs one of them, or all in turn, for a fixed time each.
#
#   fuzz/run.sh TARGET SECONDS    e.g. fuzz/run.sh gcvt 600
#   fuzz/run.sh all SECONDS       every target, SECONDS each
#   fuzz/run.sh list              the target names
#
# A run starts from the seeds in fuzz/corpus/TARGET (left as made) and keeps what it finds
# in build-fuzz/fuzz-corpus/TARGET, so a later run goes on from there. A fault stops the
# target, leaves the input in build-fuzz/fuzz-artifacts/TARGET/ and makes the script fail;
# replay it with build-fuzz/fuzz/fuzz_TARGET FILE. Each run appends one line of figures to
# build-fuzz/fuzz-figures.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(settings_restore path_claims gcvt archive_staging block_schedule)
build=${OPALSONG_FUZZ_BUILD:-build-fuzz}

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
  printf '%s\n' "${targets[@]}" | grep -qx -- "$which" || usage
  selected=("$which")
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOPALSONG_BUILD_FUZZ=ON -DOPALSONG_SANITIZE=address,undefined >/dev/null
cmake --build "$build" --target opalsong_fuzz -j "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The staging target writes its copies here, never into the real temporary folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in "${selected[@]}"; do
  binary=$build/fuzz/fuzz_$target
  if [ ! -x "$binary" ]; then
    echo "== $target: not built yet, skipped" >&2
    continue
  fi
  corpus=$build/fuzz-corpus/$target artifacts=$build/fuzz-artifacts/$target
  log=$build/fuzz-logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$artifacts/")
  echo "== fuzz $target for ${seconds}s"
  result=ok
  if ! TMPDIR=$scratch "$binary" "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    result=FAULT
    status=1
    tail -n 60 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  units=$(find "$corpus" -type f | wc -l)
  line="$(date -u +%Y-%m-%dT%H:%MZ) $target seconds=$seconds executions=${runs:-?} per_second=${rate:-?} corpus=$units result=$result"
  echo "$line" | tee -a "$build/fuzz-figures.txt"
done
exit $status
