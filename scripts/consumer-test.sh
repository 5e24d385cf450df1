#!/usr/bin/env bash
# Uses the libraries the three ways another project would; --help tells more.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/consumer-test.sh BUILD_DIR

Uses the libraries of a configured and built BUILD_DIR as a project outside
the repository would, each in a temporary directory removed at the end:
  1. installs BUILD_DIR into a temporary prefix and builds and tests
     tests/consumer/find_package with find_package(KelpGlyphs CONFIG)
  2. builds and tests tests/consumer/pkg_config, compiled with the flags
     of the installed kelp-triangulation and kelp-glyph-geometry .pc files
  3. builds and tests tests/consumer/add_subdirectory, which adds the
     repository with add_subdirectory, its other parts off, and fails when
     Qt, GoogleTest, Google Benchmark, OpenGL, HarfBuzz, Assimp or lib3mf
     were looked for
Each consumer links a shared library of its own with the static
triangulation library, so a library built without position-independent
code fails here.

Options:
  --help  show this help and exit

Exit status: 0 every consumer built and passed, 1 one did not, 2 usage error.
USAGE
}

build=
source "$(dirname "$0")/options.sh"
for arg in "$@"; do
  case "$arg" in
    --help) usage; exit 0 ;;
    -*) unknown_option "$arg" ;;
    *)
      if [[ -n $build ]]; then
        echo "consumer-test.sh: one build directory only, got '$build' and '$arg'" >&2
        echo "Try 'scripts/consumer-test.sh --help' for more information." >&2
        exit 2
      fi
      build=$arg
      ;;
  esac
done
if [[ -z $build ]]; then
  echo "consumer-test.sh: no build directory given" >&2
  echo "Try 'scripts/consumer-test.sh --help' for more information." >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
consumers=$root/tests/consumer
work=$(mktemp -d "${TMPDIR:-/tmp}/kelp-consumer-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
jobs=(-j "$(nproc)")

# step NAME COMMAND...: runs the command with its output kept in a log,
# shown only when it fails.
step() {
  local name=$1 log
  log="$work/$(echo "$name" | tr -c 'a-zA-Z0-9\n' '-').log"
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "consumer-test: failed: $name" >&2
    exit 1
  fi
}

# consumer NAME CMAKE_ARGS...: configures, builds and tests one consumer.
consumer() {
  local name=$1
  shift
  echo "consumer-test: $name"
  step "$name: configure" cmake -S "$consumers/$name" -B "$work/$name" -G Ninja "$@"
  step "$name: build" cmake --build "$work/$name" "${jobs[@]}"
  step "$name: test" ctest --test-dir "$work/$name" --output-on-failure
}

echo "consumer-test: installing $build into a temporary prefix"
step "install" cmake --install "$build" --prefix "$prefix"

consumer find_package -DCMAKE_PREFIX_PATH="$prefix"

# GNUInstallDirs puts the .pc files under lib/ or lib64/ by platform.
pkg_config_path=$(printf '%s:' "$prefix"/lib*/pkgconfig)
PKG_CONFIG_PATH=${pkg_config_path}${PKG_CONFIG_PATH:-} consumer pkg_config

# The packages the libraries do not need are switched off: a REQUIRED look
# for one of them would still fail, and the consumer checks that nothing
# was looked for. No build type: the default flags compile fastest.
consumer add_subdirectory -DKELP_SOURCE_DIR="$root" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_assimp=ON -DCMAKE_DISABLE_FIND_PACKAGE_CGAL=ON

echo "consumer-test: all consumers built and passed"
