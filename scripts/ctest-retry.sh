#!/usr/bin/env bash
# ctest-retry.sh BUILD_DIR LOG [CTEST_OPTIONS...]: runs the build's tests with CTest, each test
# that fails run once more and never more, and names every test that was run again: those
# that passed the second time (a lost process) and those that failed twice. The whole CTest
# output goes to LOG and to stdout; the exit status is CTest's.
set -uo pipefail
dir=$1 log=$2; shift 2

ctest --test-dir "$dir" --output-on-failure --repeat until-pass:2 "$@" >"$log" 2>&1
status=$?
cat "$log"

# A test that fails prints a "***Failed", "***Exception" or "***Timeout" line per run.
names() { sed -nE "s/^[[:space:]]*([0-9]+\/[0-9]+ +)?Test +#[0-9]+: ([^ ]+) .*\*\*\*$1.*/\2/p" "$log"; }
retried=$(names '(Failed|Exception|Timeout|Not Run)' | sort -u)
failed=$(sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' "$log" | sort -u)
passed_again=$(comm -23 <(echo "$retried") <(echo "$failed") | sed '/^$/d')
failed_again=$(comm -12 <(echo "$retried") <(echo "$failed") | sed '/^$/d')
if [ -n "$passed_again" ]; then
  echo "Run once more and then passed:" $passed_again
fi
if [ -n "$failed_again" ]; then
  echo "Run once more and failed again:" $failed_again
fi
exit "$status"
