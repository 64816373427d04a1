#!/usr/bin/env bash
# The build refuses an include across a layer that a target does not declare. The block loop,
# decoder/tick_schedule.cpp, is compiled as its layer compiles it (its include roots and
# libraries) with one header more included ahead of its own: a header of a layer above the
# decoder must stop the compile because the header is not found, and one of a layer the
# decoder declares must compile, so the refusals are the rule's and not a broken probe.
#
#   wrong_include_test.sh BUILD_DIR
set -uo pipefail
build=$1
failures=0

report() {  # report OK DESCRIPTION [LOG]
  if [ "$1" = 1 ]; then
    echo "ok: $2"
  else
    echo "FAILED: $2"
    [ -n "${3:-}" ] && sed 's/^/    /' <<<"$3"
    failures=$((failures + 1))
  fi
}

# probe (a target of tests/CMakeLists.txt), the header it includes first, what must happen
probes=(
  "opalsong_layer_probe_page settings/config_page.h refused"
  "opalsong_layer_probe_version component/version_info.h refused"
  "opalsong_layer_probe_settings settings/integer_setting.h compiles"
)
for entry in "${probes[@]}"; do
  read -r target header want <<<"$entry"
  log=$(cmake --build "$build" --target "$target" 2>&1)
  status=$?
  if [ "$want" = refused ]; then
    # gcc's words, then clang's.
    missing=0
    grep -qE "fatal error: ($header: No such file or directory|'$header' file not found)" \
      <<<"$log" && missing=1
    report $((status != 0 && missing)) "decoder/ including $header is refused: not found" "$log"
  else
    report $((status == 0)) "decoder/ including $header compiles" "$log"
  fi
done

echo "$failures failed"
[ $failures -eq 0 ]
