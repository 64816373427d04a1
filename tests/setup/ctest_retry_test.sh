#!/usr/bin/env bash
# scripts/ctest-retry.sh on a project of three tests (and fillers): one whose first process
# dies (as Wine sometimes loses one), one that always fails, one that passes. The first two
# run exactly twice, the third once; each run again is named with how it ended; the run fails.
#
#   ctest_retry_test.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(retry NONE)
enable_testing()
# Each run appends a line to runs/NAME.
set(count "mkdir -p ${CMAKE_BINARY_DIR}/runs && echo run >>${CMAKE_BINARY_DIR}/runs")
add_test(NAME lost COMMAND bash -c "${count}/lost; [ $(wc -l <${CMAKE_BINARY_DIR}/runs/lost) -gt 1 ] || kill -SEGV \$\$")
add_test(NAME broken COMMAND bash -c "${count}/broken; exit 1")
add_test(NAME sound COMMAND bash -c "${count}/sound")
# Ten tests or more, so that CTest pads its counts (" 1/12 Test  #1: ...").
foreach(i RANGE 1 9)
  add_test(NAME filler${i} COMMAND true)
endforeach()
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null
runs() { wc -l <"$work/build/runs/$1"; }

bash "$scripts/ctest-retry.sh" "$work/build" "$work/log" -j 3 >"$work/out"
check "a test failing twice fails the run" test $? -ne 0
check "the lost process ran twice" test "$(runs lost)" -eq 2
check "the failing test ran twice, never more" test "$(runs broken)" -eq 2
check "the passing test ran once" test "$(runs sound)" -eq 1
check "the lost one is named as passed when run again" \
  grep -qx 'Run once more and then passed: lost' "$work/out"
check "the failing one is named as failed again" \
  grep -qx 'Run once more and failed again: broken' "$work/out"

rm -rf "$work/build/runs"
bash "$scripts/ctest-retry.sh" "$work/build" "$work/log" -R 'lost|sound' >"$work/out"
check "a lost process that passes when run again does not fail the run" test $? -eq 0
check "and is still named" grep -qx 'Run once more and then passed: lost' "$work/out"

rm -rf "$work/build/runs"
bash "$scripts/ctest-retry.sh" "$work/build" "$work/log" -R sound >"$work/out"
check "a clean run names nothing" bash -c "! grep -q 'Run once more' '$work/out'"
exit $((failures > 0))
