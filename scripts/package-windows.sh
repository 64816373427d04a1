#!/usr/bin/env bash
# package-windows.sh [DIST]: builds foo_opalsong.dll in build-win and writes, into DIST
# (default dist/):
#   foo_opalsong-VERSION-win32.zip     what a user installs: the DLL (stripped) at its root,
#                                      readme.txt, COPYING.txt (the licence), NOTICE.txt
#   foo_opalsong-VERSION-source.tar.xz its corresponding source: our tree as it is (at a
#                                      clean commit, that commit's tree) with Debian's two
#                                      source packages, as apt fetched them, in
#                                      third_party/debian-sources/; the patch series is in
#                                      the tree (third_party/*/patches)
# The source archive builds the same DLL, byte for byte (tests/windows/package_test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${OPALSONG_PACKAGES[@]}"
dist=$(realpath -m "${1:-dist}")

cmake --preset windows >/dev/null
cmake --build build-win --target foo_opalsong -j "$(jobs_count)"

version=$(sed -n 's/^project(opalsong VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=foo_opalsong-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$dist"

# --- The source archive.
tree=$stage/$name
mkdir -p "$tree"
# Tracked and new files, not what git ignores (builds, dist) and not what was deleted.
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [ -f "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
done | tar --null -T - -cf - | tar -xf - -C "$tree"
commit=$(git rev-parse HEAD)
state="the tree at commit $commit"
if [ -n "$(git status --porcelain)" ]; then state="$state, with changes not committed"; fi

# Debian's packages where the configure found them: the tree's own copies (a tree from a
# source archive), or apt's download cache. A .dsc names the files of its package.
cache=${OPALSONG_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/opalsong}/debian-sources/files
mkdir -p "$tree/third_party/debian-sources"
for package in adplug_2.3.3 libbinio_1.5; do
  dsc=
  for found in third_party/debian-sources/"$package"*.dsc "$cache/$package"*.dsc; do
    [ -f "$found" ] && { dsc=$found; break; }
  done
  [ -n "$dsc" ] || { echo "package-windows.sh: no Debian source package $package" >&2; exit 1; }
  folder=$(dirname "$dsc")
  cp "$dsc" "$tree/third_party/debian-sources/"
  awk '/^Files:/ {files = 1; next} !/^ / {files = 0} files {print $3}' "$dsc" |
    while read -r file; do cp "$folder/$file" "$tree/third_party/debian-sources/"; done
done

cat >"$tree/SOURCE.txt" <<TEXT
Opalsong $version: the corresponding source of foo_opalsong-$version-win32.zip.

This is $state.
Debian's source packages of AdPlug and libbinio, as apt fetched them, are in
third_party/debian-sources; the build unpacks them and applies our patch series
(third_party/adplug/patches, third_party/libbinio/patches), fetching nothing. The same
foo_opalsong.dll, byte for byte once stripped, comes from:

  cmake --preset windows
  cmake --build build-win --target foo_opalsong
  SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip -o foo_opalsong.dll build-win/bin/foo_opalsong.dll

on Debian 12 with its MinGW-w64 (scripts/common.sh lists the packages). README.md tells the
rest; COPYING and NOTICE the licences.
TEXT
rm -f "$dist/$name-source.tar.xz"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$(git log -1 --format=%ct)" -cJf "$dist/$name-source.tar.xz" "$name"

# --- The download. Texts with CR LF line ends, for Windows' Notepad.
zip_stage=$stage/zip
mkdir -p "$zip_stage"
# Without its debugging information, which the build keeps for its own tests (the build's
# paths are only there). strip stamps the time into the header unless told the epoch.
SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip -o "$zip_stage/foo_opalsong.dll" \
  build-win/bin/foo_opalsong.dll
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf COPYING "$zip_stage/COPYING.txt"
crlf NOTICE "$zip_stage/NOTICE.txt"
cat >"$stage/readme.txt" <<TEXT
Opalsong decoder $version (foo_opalsong), an input component for foobar2000
=============================================================================

Plays AdLib music (".hsc", ".d00", ".rad", ".a2m", ".imf", ".rol", ".dro" and some
thirty other formats for the OPL2 FM chip) through the AdPlug library.

For foobar2000 0.8, the generation whose program folder holds utf8api.dll, on Windows XP
SP3 and later. Later generations (0.9 on) have another component interface and cannot
load this DLL.

To install it, copy foo_opalsong.dll into the "components" folder in foobar2000's program
folder (for example C:\\Program Files\\foobar2000\\components), then restart foobar2000.
Nothing else is needed: AdPlug and the C++ runtime are linked into the DLL.

Its page is Preferences > Input > "Adlib decoder": the sample rate, the emulator core
and the extensions it claims.

Opalsong is free software under the GNU Lesser General Public License 2.1 or later
(COPYING.txt). NOTICE.txt names the libraries in the DLL, AdPlug and libbinio among them,
with their copyright lines. The corresponding source is $name-source.tar.xz, published
beside this zip: Opalsong's tree, Debian's source packages of AdPlug and libbinio, and
our patches to them.
TEXT
crlf "$stage/readme.txt" "$zip_stage/readme.txt"
rm -f "$dist/$name-win32.zip"
(cd "$zip_stage" && cmake -E tar cf "$dist/$name-win32.zip" --format=zip \
  foo_opalsong.dll readme.txt COPYING.txt NOTICE.txt)
echo "Wrote $dist/$name-win32.zip and $dist/$name-source.tar.xz"
