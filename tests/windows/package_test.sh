#!/usr/bin/env bash
# package_test.sh [PROJECT_DIR]: scripts/package-windows.sh as a user and the licences meet
# what it writes. The zip holds the DLL at its root (the build's, stripped), a readme that
# says how to install it and where its source is, the licence and the notice; the source
# archive holds the tree, Debian's two source packages as apt fetched them and our patch
# series; and that archive, unpacked elsewhere with an empty download cache, builds the same
# DLL byte for byte. Run by test.sh after the Windows suite (which builds build-win).
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then
    echo "ok: $what"; passed=$((passed + 1))
  else
    echo "FAILED: $what"; failed=$((failed + 1))
  fi
}
no_cr() { tr -d '\r' <"$1"; }
same_text() { cmp -s <(no_cr "$1") <(no_cr "$2"); }
crlf_lines() { [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ]; }
listed_in() { grep -qxF "$1" "$2"; }
all_in() {  # all_in FILE TEXT...: every TEXT is in FILE
  local file=$1 text; shift
  for text in "$@"; do grep -qF -- "$text" "$file" || return 1; done
}

if ! bash "$root/scripts/package-windows.sh" "$work/dist" >"$work/package.log" 2>&1; then
  tail -n 20 "$work/package.log"
  echo "FAILED: scripts/package-windows.sh"
  echo "package: 0 passed, 1 failed"
  exit 1
fi
version=$(sed -n 's/^project(opalsong VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=foo_opalsong-$version
zip=$work/dist/$name-win32.zip
archive=$work/dist/$name-source.tar.xz
check "the script writes $name-win32.zip and $name-source.tar.xz" test -f "$zip" -a -f "$archive"

# --- The zip.
mkdir -p "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip")
check "the zip holds the DLL, readme, licence and notice at its root, and nothing else" \
  test "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" = \
  "COPYING.txt NOTICE.txt foo_opalsong.dll readme.txt "
SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip -o "$work/built.dll" "$root/build-win/bin/foo_opalsong.dll"
check "its DLL is the build's, stripped" cmp -s "$work/zip/foo_opalsong.dll" "$work/built.dll"
i686-w64-mingw32-objdump -p "$work/zip/foo_opalsong.dll" >"$work/dll.txt" 2>&1
check "a 32-bit DLL for XP and later that exports foobar2000_get_interface" \
  all_in "$work/dll.txt" "file format pei-i386" "MajorOSystemVersion	5" \
  "MinorOSystemVersion	1" "] foobar2000_get_interface"
readme=$work/zip/readme.txt
for phrase in '"components" folder' "restart foobar2000" "foobar2000 0.8" "utf8api.dll" \
  "Nothing else is needed" 'Preferences > Input > "Adlib decoder"' "$name-source.tar.xz" \
  "COPYING.txt" "NOTICE.txt" "Lesser General Public License 2.1 or later"; do
  check "the readme says $phrase" grep -qF "$phrase" "$readme"
done
for text in readme.txt COPYING.txt NOTICE.txt; do
  check "$text has CR LF line ends, for Notepad" crlf_lines "$work/zip/$text"
done
check "COPYING.txt is the LGPL 2.1 as Debian ships it" \
  same_text "$work/zip/COPYING.txt" /usr/share/common-licenses/LGPL-2.1
check "the project's COPYING is the same text" same_text "$root/COPYING" /usr/share/common-licenses/LGPL-2.1
check "NOTICE.txt is the project's NOTICE" same_text "$work/zip/NOTICE.txt" "$root/NOTICE"
tr '\n' ' ' <"$root/NOTICE" >"$work/notice-one-line.txt"
check "the notice gives the project's licence" all_in "$work/notice-one-line.txt" \
  "GNU Lesser General Public License" "version 2.1 of the License, or (at your option) any later version"

# --- The source archive.
tar -C "$work" -xJf "$archive"
tree=$work/$name
check "the archive unpacks into $name/" test -f "$tree/CMakeLists.txt"
(cd "$tree" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/archived.txt"
missing=0
while IFS= read -r file; do
  [ -e "$root/$file" ] || continue  # deleted in the working tree
  listed_in "$file" "$work/archived.txt" || { echo "  not archived: $file"; missing=$((missing + 1)); }
done < <(git -C "$root" ls-files --cached --others --exclude-standard)
check "it holds every file of the tree" test "$missing" -eq 0
check "it holds no build folder" test -z "$(grep -E '^(build|dist)' "$work/archived.txt")"
patches=$(cd "$root" && ls third_party/*/patches/*.patch | sort)
check "it holds the patch series ($(echo "$patches" | wc -l) patches)" \
  test "$(cd "$tree" && ls third_party/*/patches/*.patch | sort)" = "$patches"
cache=${OPALSONG_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/opalsong}/debian-sources/files
for package in adplug_2.3.3 libbinio_1.5; do
  files=$(cd "$tree/third_party/debian-sources" && ls "$package"* 2>/dev/null)
  check "it holds Debian's $package source package: .dsc, upstream and Debian tarballs" \
    test "$(echo "$files" | grep -cE '\.dsc$|\.orig\.tar\.|\.debian\.tar\.')" = 3
  for file in $files; do
    check "  $file as apt fetched it" cmp -s "$tree/third_party/debian-sources/$file" "$cache/$file"
  done
done
# The notice's copyright lines are those of the packages' own debian/copyright (its first
# stanza, "Files: *").
for package in adplug libbinio; do
  tar -C "$work" -xJf "$tree/third_party/debian-sources/${package}_"*.debian.tar.xz debian/copyright
  line=$(awk '/^Files: \*$/ {p = 1; next} p && /^Copyright:/ {sub(/^Copyright: */, ""); print; exit}' \
    "$work/debian/copyright")
  check "the notice gives $package's copyright line \"$line\"" grep -qF "$line" "$root/NOTICE"
done
check "the notice names AdPlug and libbinio" all_in "$root/NOTICE" "AdPlug 2.3.3" "libbinio 1.5"

# --- The archive builds the same DLL: another folder, another build folder, nothing
# fetched (an empty cache).
mkdir -p "$work/empty-cache"
if (cd "$tree" && OPALSONG_CACHE_DIR=$work/empty-cache \
      cmake --preset windows -DOPALSONG_BUILD_TESTS=OFF >"$work/rebuild.log" 2>&1 &&
    cmake --build build-win --target foo_opalsong -j "$(nproc)" >>"$work/rebuild.log" 2>&1); then
  SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip -o "$work/rebuilt.dll" "$tree/build-win/bin/foo_opalsong.dll"
  check "the source archive builds the same DLL, byte for byte" \
    cmp "$work/rebuilt.dll" "$work/zip/foo_opalsong.dll"
  check "  and fetched nothing for it" test -z "$(ls -A "$work/empty-cache")"
else
  tail -n 20 "$work/rebuild.log"
  check "the source archive builds" false
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
