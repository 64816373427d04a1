#!/usr/bin/env bash
# Sets up, builds and runs the opalsong host with the given arguments (none: the demo song).
# It runs in the folder it was started from, so relative paths and the demo's output file
# are where the user expects them; build messages go to stderr, so `-o -` can be piped.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
(
  cd "$root"
  source scripts/common.sh
  ensure_packages "${OPALSONG_PACKAGES[@]}"
  configure_and_build build >&2
)
exec "$root/build/hostapp/opalsong" "$@"
