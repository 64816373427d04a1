# Shared by run.sh and test.sh: install what the build needs, configure and build.
# shellcheck shell=bash

OPALSONG_PACKAGES=(cmake g++ make pkg-config dpkg-dev patch xz-utils libadplug-dev libbinio-dev libarchive-dev
  libsndfile1-dev libgtest-dev libbenchmark-dev nlohmann-json3-dev clang libclang-rt-14-dev
  libsdl2-dev libcli11-dev flac sox)

# Installs the Debian packages that are missing (as root), or names the one line to run.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2 && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

jobs_count() { nproc 2>/dev/null || echo 2; }

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs_count)"
}
