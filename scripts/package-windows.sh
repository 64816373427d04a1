#!/usr/bin/env bash
# package-windows.sh: builds the Windows target into build-win (foo_opalsong.dll,
# utf8api.dll, opalsong-win.exe and the tests) and writes dist/foo_opalsong.fb2k-component,
# the zip that foobar2000 installs: foo_opalsong.dll at its root and a short readme.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${OPALSONG_PACKAGES[@]}"
configure_and_build windows

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Without its debugging information, which the build keeps for its own tests.
i686-w64-mingw32-strip -o "$stage/foo_opalsong.dll" build-win/bin/foo_opalsong.dll
version=$(sed -n 's/^project(opalsong VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cat >"$stage/readme.txt" <<TEXT
Opalsong decoder $version (foo_opalsong) for foobar2000, 32-bit Windows.

Plays AdLib music (".hsc", ".d00", ".rad", ".a2m", ".imf", ".rol", ".dro" and some
thirty other formats for the OPL2 FM chip) through the AdPlug library, which is linked
into the DLL. Install the component from foobar2000's Preferences > Components; its page
is Preferences > Input > "Adlib decoder" (sample rate, emulator core, claimed extensions).
TEXT
mkdir -p dist
rm -f dist/foo_opalsong.fb2k-component
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/foo_opalsong.fb2k-component" --format=zip \
  foo_opalsong.dll readme.txt)
echo "Wrote dist/foo_opalsong.fb2k-component"
