#!/usr/bin/env bash
# A short run of every libFuzzer target from its seeds; --help tells more.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/fuzz-smoke.sh

Builds the libFuzzer targets with clang into build-fuzz/, one compile job
per core, and runs each for a short while on a copy of its seeds in
tests/fuzz/corpus/. Fails, showing the fuzzer's output, when a target
reports a crash, a timeout, a leak or a sanitizer error; the failing
inputs are kept in fuzz-artifacts/ of the build directory.

Options:
  --help  show this help and exit

Environment:
  KELP_FUZZ_BUILD_DIR  the build directory (default: build-fuzz/)
  KELP_FUZZ_SECONDS    time per target (default 15)

Exit status: 0 every target ran clean, 1 one did not (or clang++-14 is
missing), 2 usage error.
USAGE
}

source "$(dirname "$0")/options.sh"
only_help_option "$@"

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELP_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${KELP_FUZZ_SECONDS:-15}
targets=(fuzz_sweep fuzz_delaunay_clip fuzz_trapezoidal fuzz_glyph_solid fuzz_font_build fuzz_text_solid)

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz-smoke: clang++-14 is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DKELP_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)"

# UBSan only reports and goes on unless told to stop.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The fuzzers add inputs to their corpus: they work on a copy, so the
# seeds in the tree stay as they are.
work=$(mktemp -d "${TMPDIR:-/tmp}/kelp-fuzz-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp -r "$root/tests/fuzz/corpus/$target/." "$corpus/"
  log="$work/$target.log"
  echo "fuzz-smoke: $target for ${seconds}s"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" >"$log" 2>&1; then
    grep '^Done' "$log" || true
  else
    cat "$log"
    failed+=("$target")
    # The failing input outlives the work directory, for the regression test.
    mkdir -p "$build/fuzz-artifacts"
    cp "$work/$target-"* "$build/fuzz-artifacts/" 2>/dev/null || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzz-smoke: failed: ${failed[*]}; failing inputs in $build/fuzz-artifacts/" >&2
  exit 1
fi
echo "fuzz-smoke: all ${#targets[@]} targets ran clean"
