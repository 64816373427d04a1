#!/usr/bin/env bash
# windows.sh [LINUX_BUILD]: cross-builds the Windows target into build-win (MinGW-w64, i686)
# and runs its tests under Wine: the portable unit tests, the DLL's own tests and the decode
# comparison with the Linux build's host (LINUX_BUILD, default build). The Wine prefix is
# booted once per run and copied for the build (scripts/wine-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
linux_build=$(cd "${1:-build}" && pwd)

rm -rf build-win/wine-prefix build-win/wine-prefix.template
configure_and_build windows -DOPALSONG_LINUX_HOST="$linux_build/hostapp/opalsong"
# One Wine session for all the tests, started outside them: CTest would otherwise take the
# test that started it as running until the session ended, as Wine's services hold on to
# that test's output.
prefix=$PWD/build-win/wine-prefix
wine_session_start "$prefix"
trap 'WINEPREFIX=$prefix wineserver -k' EXIT
# A test process that Wine loses (it happens, rarely, under load) runs once more, never more;
# every test run again is named at the end.
scripts/ctest-retry.sh build-win build-win/ctest.log -j "$(jobs_count)"
