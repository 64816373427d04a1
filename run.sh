#!/usr/bin/env bash
# Sets up, builds and runs the opalsong host with the given arguments (none: the demo song).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
ensure_packages "${OPALSONG_PACKAGES[@]}"
configure_and_build build >&2
if [ ! -x build/hostapp/opalsong ]; then
  echo "The component is built (build/component/foo_opalsong.so); the opalsong host program is not there yet." >&2
  exit 0
fi
exec build/hostapp/opalsong "$@"
