#!/usr/bin/env bash
# Lays out the sources of AdPlug and libbinio as the project builds them: Debian's source
# packages (fetched once with apt through a private deb-src list and kept in a cache outside
# the repository; a tree from the source archive has them in third_party/debian-sources),
# unpacked with Debian's own patches, then our patch series on top.
#
#   third_party/debian-sources.sh OUT_DIR
#
# leaves OUT_DIR/adplug and OUT_DIR/libbinio, and the same trees as Debian ships them, before
# our patches, in OUT_DIR/debian/ (tests build single files of those as references). When OUT_DIR already holds the same packages
# with the same patches, nothing is touched, so nothing is rebuilt. Every failure names its
# step and stops: there is no fallback to Debian's binary library.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: debian-sources.sh OUT_DIR}
cache=${OPALSONG_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/opalsong}/debian-sources
suite=${OPALSONG_DEBIAN_SUITE:-bookworm}

# package, upstream version we build against, folder of our patches (for a package we patch)
packages=("adplug 2.3.3 $here/adplug/patches" "libbinio 1.5 $here/libbinio/patches")

fail() {
  echo "opalsong: AdPlug dependency: $1 failed${2:+: $2}" >&2
  exit 1
}

# apt's first error in LOG, and where the whole log is.
apt_error() {
  echo "$(grep -m1 '^E:' "$1" || tail -n 1 "$1") (log: $1)"
}

# Private apt state: the system's own lists and sources stay as they are.
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$cache/sources"
  -o "Dir::State::Lists=$cache/lists" -o "Dir::Cache=$cache/apt-cache"
  -o Debug::NoLocking=true -o APT::Sandbox::User=root -qq)

fetch_sources() {
  mkdir -p "$cache/sources" "$cache/lists/partial" "$cache/apt-cache/archives/partial" \
    "$cache/files"
  local system_list=/etc/apt/sources.list.d/debian.sources uris signed
  uris=$(awk '/^URIs:/ && !done {print $2; done=1}' "$system_list" 2>/dev/null || true)
  signed=$(awk '/^Signed-By:/ && !done {print $2; done=1}' "$system_list" 2>/dev/null || true)
  cat >"$cache/sources/opalsong-deb-src.sources" <<EOF
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: $suite
Components: main
Signed-By: ${signed:-/usr/share/keyrings/debian-archive-keyring.gpg}
EOF
  apt-get "${apt_options[@]}" update >"$cache/apt-update.log" 2>&1 ||
    fail "apt-get update of the deb-src list" "$(apt_error "$cache/apt-update.log")"
  local names=() entry
  for entry in "${packages[@]}"; do names+=("${entry%% *}"); done
  (cd "$cache/files" && apt-get "${apt_options[@]}" source --download-only "${names[@]}") \
    >"$cache/apt-source.log" 2>&1 ||
    fail "apt-get source ${names[*]}" "$(apt_error "$cache/apt-source.log")"
}

# The .dsc of PACKAGE at upstream VERSION, or nothing: from the tree's own debian-sources
# folder, which a tree unpacked from the source archive carries (nothing is fetched then),
# or else from the cache.
cached_dsc() {
  local f
  for f in "$here/debian-sources/$1_$2"*.dsc "$cache/files/$1_$2"*.dsc; do
    [ -f "$f" ] && { echo "$f"; return; }
  done
  return 0
}

for entry in "${packages[@]}"; do
  read -r name version patches <<<"$entry"
  # A folder named here and missing would drop our patches without a word.
  [ -z "$patches" ] || [ -d "$patches" ] || fail "finding our patches of $name" "no $patches"
  if [ -z "$(cached_dsc "$name" "$version")" ]; then
    command -v apt-get >/dev/null || fail "finding apt-get" "Debian's apt is needed to fetch $name"
    fetch_sources
    [ -n "$(cached_dsc "$name" "$version")" ] ||
      fail "fetching $name $version" "Debian's $suite has no such source package"
  fi
done

# What the layout is made from: the packages' descriptions (which carry their checksums),
# our patches and this script. The same key means the same sources.
key=$( {
  for entry in "${packages[@]}"; do
    read -r name version patches <<<"$entry"
    sha256sum "$(cached_dsc "$name" "$version")" | cut -d' ' -f1
    [ -d "$patches" ] && cat "$patches"/*.patch 2>/dev/null
  done
  cat "$0"
} | sha256sum | cut -d' ' -f1)
[ -f "$out/sources.key" ] && [ "$(cat "$out/sources.key")" = "$key" ] && exit 0

command -v dpkg-source >/dev/null || fail "finding dpkg-source" "install dpkg-dev"
mkdir -p "$out"
staging=$(mktemp -d "$out/.staging.XXXXXX")
trap 'rm -rf "$staging"' EXIT
for entry in "${packages[@]}"; do
  read -r name version patches <<<"$entry"
  dsc=$(cached_dsc "$name" "$version")
  dpkg-source --no-copy -x "$dsc" "$staging/$name" >"$staging/$name.log" 2>&1 ||
    fail "unpacking $(basename "$dsc")" "$(tail -n 3 "$staging/$name.log")"
  mkdir -p "$staging/debian"
  cp -a "$staging/$name" "$staging/debian/$name"
  for patch_file in ${patches:+"$patches"/*.patch}; do
    [ -f "$patch_file" ] || continue
    patch -d "$staging/$name" -p1 --batch --forward --quiet <"$patch_file" \
      >"$staging/$name.patch.log" 2>&1 ||
      fail "applying $(basename "$patch_file") to $name" "$(head -n 5 "$staging/$name.patch.log")"
  done
done
# Files keep the dates of Debian's tarballs, which would make a file that a dropped patch
# leaves as Debian ships it look older than its object: a new layout is newer than any build.
find "$staging" -exec touch {} +
rm -rf "${out:?}/debian"
mkdir -p "$out/debian"
for entry in "${packages[@]}"; do
  name=${entry%% *}
  rm -rf "${out:?}/$name"
  mv "$staging/$name" "$out/$name"
  mv "$staging/debian/$name" "$out/debian/$name"
done
echo "$key" >"$out/sources.key"
