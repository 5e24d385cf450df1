#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            the normal build, then a short fuzz run (scripts/fuzz-smoke.sh)
#   scripts/test.sh --sanitize the same under AddressSanitizer + UBSan (build-asan/), no fuzzing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  export KELP_BUILD_DIR=${KELP_BUILD_DIR:-$root/build-asan}
  cmake_args+=(-DKELP_SANITIZE=ON -DKELP_BENCHMARKS=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
build=${KELP_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "${cmake_args[@]}"
(cd "$build" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
if [[ "${1:-}" != "--sanitize" ]]; then
  "$root/scripts/fuzz-smoke.sh"
fi
