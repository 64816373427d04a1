#!/usr/bin/env bash
# Sets up, builds and runs the opalsong host with the given arguments (none: the demo song).
# Only what the program needs is installed, and only the program and the component are built
# (the test suite is test.sh's); the build says nothing unless it fails. It runs in the folder
# it was started from, so relative paths and the demo's output file are where the user expects
# them; build messages go to stderr, so `-o -` can be piped.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
(
  cd "$root"
  source scripts/common.sh
  ensure_packages "${OPALSONG_HOST_PACKAGES[@]}"
  log=build/run-build.log
  mkdir -p build
  # A build folder that test.sh configured (with its tests) is only built, never reconfigured.
  if ! { [ -f build/CMakeCache.txt ] || cmake --preset host; } >"$log" 2>&1 ||
     ! cmake --build build --target opalsong -j "$(jobs_count)" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed (log: $root/$log)" >&2
    exit 1
  fi
)
exec "$root/build/hostapp/opalsong" "$@"
