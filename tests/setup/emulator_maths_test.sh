#!/usr/bin/env bash
# emulator_maths_test.sh NM LIBRARY...
# The two emulator cores (fmopl, adlibemu) and their maths (oplmath) call no C library maths:
# none of the three objects in the static LIBRARY files leaves a function of math.h undefined,
# on any target (the Windows build's names carry a leading underscore).
set -euo pipefail
nm=$1; shift
maths='^_?(a?(sin|cos|tan)h?|atan2|pow|exp(2|10|m1)?|log(2|10|1p|b)?|cbrt|sqrt|hypot|floor|ceil|trunc|l?l?round|l?l?rint|nearbyint|fmod|remainder|remquo|ldexp|frexp|modf|scalbl?n|erfc?|[lt]gamma|fabs|fm(in|max)|fdim|fma)[fl]?$|^_?__[a-z0-9]+_finite$'
# Each line: ARCHIVE:MEMBER: ... SYMBOL.
symbols=$("$nm" -A "$@") undefined=$("$nm" -A -u "$@")
status=0
for object in fmopl adlibemu oplmath; do
  member=":$object\\.c\\.o(bj)?:"
  if ! grep -qE "$member" <<<"$symbols"; then
    echo "FAIL: no object $object.c in $*"
    status=1
    continue
  fi
  calls=$(grep -E "$member" <<<"$undefined" | awk '{print $NF}' | grep -E "$maths" | sort -u |
    tr '\n' ' ' || true)
  if [ -n "$calls" ]; then
    echo "FAIL: $object.c calls the C library's $calls"
    status=1
  else
    echo "ok: $object.c calls no C library maths"
  fi
done
exit $status
