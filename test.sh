#!/usr/bin/env bash
# Builds and runs the whole suite twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer; the normal build also runs each benchmark once, briefly), then the
# concurrency tests under ThreadSanitizer, then the Windows target cross-built with its tests
# under Wine and its package checked, then each fuzz target of our own for a short time
# (OPALSONG_FUZZ_SECONDS, default 20) and AdPlug's loaders over their seeds and kept crash
# inputs. Each build is a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
ensure_packages "${OPALSONG_PACKAGES[@]}"

status=0
run_suite() {
  local name=$1 preset=$2
  echo "== $name build ($preset)"
  configure_and_build "$preset"
  echo "== $name tests"
  if ! ctest --preset "$preset" -j "$(jobs_count)"; then
    echo "!! $name tests failed" >&2
    status=1
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_suite normal normal

# Benchmarks: built in the normal build and each run once, briefly, only to keep them working.
echo "== benchmarks (smoke run)"
if ! bench/smoke.sh build; then
  echo "!! benchmarks failed" >&2
  status=1
fi

run_suite sanitizer asan
run_suite thread tsan

# The Windows target: cross-built, its tests under Wine, its decodes compared with this build's.
echo "== Windows build and tests under Wine (build-win)"
if ! scripts/windows.sh build; then
  echo "!! Windows tests failed" >&2
  status=1
fi

# The Windows package: the zip and the source archive, what they hold, and the same DLL built
# again from the source archive alone.
echo "== Windows package (scripts/package-windows.sh)"
if ! tests/windows/package_test.sh; then
  echo "!! Windows package failed" >&2
  status=1
fi

# Fuzzing: every libFuzzer target for a short fixed time (clang, in build-fuzz).
echo "== fuzz targets"
if ! fuzz/run.sh all "${OPALSONG_FUZZ_SECONDS:-20}"; then
  echo "!! fuzz targets failed" >&2
  status=1
fi

if [ $status -ne 0 ]; then echo "FAILED" >&2; exit 1; fi
echo "All suites passed."
