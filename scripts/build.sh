#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KELP_BUILD_DIR).
# Extra arguments go to CMake, e.g. -DKELP_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELP_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
