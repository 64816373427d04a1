# Shared by run.sh, test.sh and the other scripts: install what a build needs, configure and
# build through the presets of CMakePresets.json.
# shellcheck shell=bash

# What the opalsong program needs, and nothing more: the build tools, what fetches and patches
# Debian's AdPlug and libbinio sources, and the host's libraries (run.sh installs these).
OPALSONG_HOST_PACKAGES=(cmake g++ make pkg-config dpkg-dev patch xz-utils libarchive-dev
  libsndfile1-dev libsdl2-dev libcli11-dev nlohmann-json3-dev libseccomp-dev)
# Everything the suites add (test.sh installs these too): the test and benchmark libraries,
# Debian's AdPlug as the reference, clang for fuzzing, valgrind for the memcheck test, the audio
# tools the tests compare with, tmux for the tests that play in a terminal, zip and jq for the
# Windows tests (stored zips, track information) and the examples, bash-completion and groff
# for the installed completion and manual page, the sources of other locales (a test makes a
# Turkish one with localedef), and the Windows target's MinGW-w64 and Wine,
# whose 32-bit part is an i386 package (ensure_packages adds the architecture), and for the
# screenshot of the real page a virtual X screen, its capture and ImageMagick.
OPALSONG_PACKAGES=("${OPALSONG_HOST_PACKAGES[@]}" libadplug-dev libbinio-dev libgtest-dev
  libbenchmark-dev clang libclang-rt-14-dev valgrind flac sox tmux zip jq bash-completion
  groff-base locales g++-mingw-w64-i686 mingw-w64-tools wine wine32:i386 xvfb xauth x11-apps
  imagemagick)

# Installs the Debian packages that are missing (as root), or names the one line to run.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # Packages of another architecture (":i386") need it added before apt-get update.
  local architectures=() arch
  for p in "${missing[@]}"; do
    [[ $p == *:* ]] || continue
    arch=${p##*:}
    dpkg --print-foreign-architectures | grep -qx "$arch" || architectures+=("$arch")
  done
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    for arch in "${architectures[@]}"; do dpkg --add-architecture "$arch"; done
    apt-get update -qq >&2 && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  else
    echo "Missing packages. Run:" >&2
    for arch in "${architectures[@]}"; do echo "  sudo dpkg --add-architecture $arch" >&2; done
    [ ${#architectures[@]} -eq 0 ] || echo "  sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

jobs_count() { nproc 2>/dev/null || echo 2; }

# configure_and_build PRESET [cmake options...]: the preset's build folder, configured and
# built (its build preset's targets).
configure_and_build() {
  local preset=$1; shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$(jobs_count)"
}

# wine_session_start PREFIX: starts a Wine session in the build's prefix (made first if need
# be) that lasts until `WINEPREFIX=PREFIX wineserver -k`. Programs run in it pay for no
# session start, and Wine's services, started here, hold on to no program's output.
wine_session_start() {
  local prefix=$1
  scripts/wine-run.sh "$prefix" cmd /c exit >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix wineserver -w
  WINEPREFIX=$prefix wineserver -p
  scripts/wine-run.sh "$prefix" cmd /c exit >/dev/null 2>&1 </dev/null
}
