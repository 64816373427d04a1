#!/usr/bin/env bash
# third_party/debian-sources.sh as the set-up meets it: a layout made once and then left alone,
# and every failure (no such source package, a patch that no longer applies) stopping with one
# message that names the step, leaving the layout that was there untouched.
#
#   debian_sources_test.sh THIRD_PARTY_DIR
set -uo pipefail
third_party=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A copy of the script with our patches beside it, using the real download cache.
mkdir -p "$work/tp/adplug" "$work/tp/libbinio"
cp "$third_party/debian-sources.sh" "$work/tp/"
cp -r "$third_party/adplug/patches" "$work/tp/adplug/"
cp -r "$third_party/libbinio/patches" "$work/tp/libbinio/"

out=$work/out
bash "$work/tp/debian-sources.sh" "$out" 2>"$work/err"
check "the layout is made" test -f "$out/adplug/src/adplug.h" -a -f "$out/libbinio/src/binio.h.in" \
  -a -f "$out/debian/adplug/src/adlibemu.c"
key=$(cat "$out/sources.key")
touch -d '2000-01-01' "$out/adplug/src/adplug.cpp"
bash "$work/tp/debian-sources.sh" "$out" 2>"$work/err"
check "a second run with nothing changed touches nothing" \
  test "$(stat -c %Y "$out/adplug/src/adplug.cpp")" = "$(date -d '2000-01-01' +%s)"

# A patch that no longer applies.
printf -- '--- a/src/adplug.cpp\n+++ b/src/adplug.cpp\n@@ -1,1 +1,1 @@\n-no such line\n+other\n' \
  >"$work/tp/adplug/patches/9999-stale.patch"
bash "$work/tp/debian-sources.sh" "$out" 2>"$work/err"
status=$?
check "a stale patch stops the set-up" test $status -ne 0
check "its message names the step" grep -q "AdPlug dependency: applying 9999-stale.patch to adplug failed" "$work/err"
check "the layout that was there is kept" test "$(cat "$out/sources.key")" = "$key" -a -f "$out/adplug/src/adplug.h"
rm "$work/tp/adplug/patches/9999-stale.patch"

# A patch dropped: the files it had changed come back as Debian ships them, and newer than
# anything built from the layout before, so that a build compiles them again.
last=$(ls "$work/tp/adplug/patches"/*.patch | tail -n 1)
rm "$last"
touch "$work/built-before"
sleep 1
bash "$work/tp/debian-sources.sh" "$out" 2>"$work/err"
check "a layout without the dropped patch is made" test "$(cat "$out/sources.key")" != "$key"
check "every file of the new layout is newer than what was built before" \
  test -z "$(find "$out/adplug" "$out/libbinio" -type f ! -newer "$work/built-before" | head -n 1)"

# No such source package in the suite asked for (an empty cache, so apt is asked).
OPALSONG_CACHE_DIR=$work/cache OPALSONG_DEBIAN_SUITE=no-such-suite \
  bash "$work/tp/debian-sources.sh" "$work/out2" 2>"$work/err"
status=$?
check "a missing deb-src answer stops the set-up" test $status -ne 0
check "its message names the step" grep -q "AdPlug dependency: apt-get update of the deb-src list failed" "$work/err"
check "nothing is laid out" test ! -e "$work/out2"

# The folder of our patches gone: the set-up stops rather than build without them.
mv "$work/tp/adplug/patches" "$work/tp/adplug/moved"
bash "$work/tp/debian-sources.sh" "$work/out3" 2>"$work/err"
status=$?
check "a missing patch folder stops the set-up" test $status -ne 0
check "its message names the step" grep -q "AdPlug dependency: finding our patches of adplug failed" "$work/err"
check "nothing is laid out" test ! -e "$work/out3"

[ $failures -eq 0 ] || { cat "$work/err"; exit 1; }
