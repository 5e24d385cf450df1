#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KELP_BUILD_DIR), one
# compile job per core.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/build.sh [-DNAME=VALUE]...

Configures the project with CMake and Ninja and builds every target, running
one compile job per core.

Options:
  -DNAME=VALUE  passed to CMake, e.g. -DKELP_SANITIZE=ON
  --help        show this help and exit

Environment:
  KELP_BUILD_DIR  the build directory (default: build/ in the repository)

Exit status: 0 built, 2 usage error, otherwise that of CMake.
USAGE
}

cmake_args=()
source "$(dirname "$0")/options.sh"
for arg in "$@"; do
  case "$arg" in
    --help) usage; exit 0 ;;
    -D?*) cmake_args+=("$arg") ;;
    *) unknown_option "$arg" ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELP_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
