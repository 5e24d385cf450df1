#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
# Idempotent: a machine that has everything is left alone and nothing is fetched.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/setup.sh

Installs the Debian packages the project needs (compilers, CMake, Ninja,
the libraries, GoogleTest, clang for fuzzing, Xvfb, the fonts the tests
read) with apt-get, only those that are missing; a machine that has them
all is left alone and nothing is fetched. Needs root or sudo only when a
package is missing.

Options:
  --help  show this help and exit

Exit status: 0 everything installed, 2 usage error, otherwise that of apt-get.
USAGE
}

source "$(dirname "$0")/options.sh"
only_help_option "$@"

packages=(
  build-essential cmake ninja-build pkg-config
  libpolyclipping-dev libfreetype-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  qt6-base-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb x11-utils imagemagick valgrind
  fonts-freefont-ttf fonts-dejavu-core fonts-liberation2
  libharfbuzz-dev libassimp-dev lib3mf-dev libcgal-dev
  libegl-dev libopengl-dev libegl-mesa0 libpng-dev
  fonts-inter-variable fonts-cantarell fonts-lohit-deva
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
