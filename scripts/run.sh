#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Until the window
# program exists this runs the triangulation benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${KELP_BUILD_DIR:-$root/build}
exec "$build/bench/triangulation_bench" "$@"
