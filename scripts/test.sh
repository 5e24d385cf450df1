#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests; with no options
# every test, the consumer projects and a short fuzz run, which is what CI
# runs.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/test.sh [--quick] [--sanitize]

Installs the Debian packages that are missing (scripts/setup.sh), builds
(scripts/build.sh) and runs the tests with CTest, as many at once as there
are cores. Without options it runs every test, then builds and runs the
projects that use the libraries as others would (scripts/consumer-test.sh:
installed, through pkg-config, with add_subdirectory), then a short fuzz
run of each libFuzzer target (scripts/fuzz-smoke.sh); this is what CI runs.

Options:
  --quick     leave out the long font checks (the tests labelled "long"),
              the consumer projects and the fuzz run
  --sanitize  build in build-asan/ with AddressSanitizer and
              UndefinedBehaviorSanitizer and run the tests there, without
              the consumer projects and the fuzz run
  --help      show this help and exit

Environment:
  KELP_BUILD_DIR     the build directory (default: build/, or build-asan/
                     with --sanitize)
  KELP_FUZZ_SECONDS  time per fuzz target (default 15)

Exit status: 0 every test passed, 2 usage error, otherwise that of the
step that failed.
USAGE
}

quick=false
sanitize=false
source "$(dirname "$0")/options.sh"
for arg in "$@"; do
  case "$arg" in
    --help) usage; exit 0 ;;
    --quick) quick=true ;;
    --sanitize) sanitize=true ;;
    *) unknown_option "$arg" ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake_args=()
if $sanitize; then
  export KELP_BUILD_DIR=${KELP_BUILD_DIR:-$root/build-asan}
  cmake_args+=(-DKELP_SANITIZE=ON -DKELP_BENCHMARKS=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
ctest_args=(--output-on-failure --timeout 600 -j "$(nproc)")
if $quick; then
  ctest_args+=(-LE '^long$')
fi
build=${KELP_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "${cmake_args[@]}"
(cd "$build" && ctest "${ctest_args[@]}")
# The consumers link the libraries without the sanitizers' runtime, so only
# the plain build is theirs to use.
if ! $quick && ! $sanitize; then
  "$root/scripts/consumer-test.sh" "$build"
  "$root/scripts/fuzz-smoke.sh"
fi
