#!/usr/bin/env bash
# The scripts' options: --help and unknown options on every script, and what
# scripts/test.sh runs with and without --quick. Every program that would
# install, build or test is a stub on PATH that only writes its command line
# to a log, so nothing is built and a script that ignores its options
# cannot start the whole suite.
# Usage: ScriptOptionsTest.sh SCRIPTS_DIR
set -uo pipefail
scripts=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelp-script-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

stubs=$work/stubs
log=$work/calls.log
mkdir -p "$stubs" "$work/build" "$work/fuzz/tests/fuzz"
for program in cmake ctest apt-get sudo xvfb-run clang++-14 ninja; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n' "$program" "$log" >"$stubs/$program"
done
printf '#!/usr/bin/env bash\necho "install ok installed"\n' >"$stubs/dpkg-query"
for target in fuzz_sweep fuzz_delaunay_clip fuzz_trapezoidal fuzz_glyph_solid fuzz_font_build fuzz_text_solid; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\necho "Done 1 runs"\n' "$target" "$log" \
    >"$work/fuzz/tests/fuzz/$target"
done
chmod +x "$stubs"/* "$work"/fuzz/tests/fuzz/*
export PATH="$stubs:$PATH" KELP_BUILD_DIR="$work/build" KELP_FUZZ_BUILD_DIR="$work/fuzz" KELP_FUZZ_SECONDS=1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run SCRIPT ARGS...: sets status, out, err; starts a fresh log.
run() {
  : >"$log"
  timeout 60 "$scripts/$1" "${@:2}" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for script in build.sh test.sh run.sh setup.sh fuzz-smoke.sh; do
  run "$script" --help
  [[ $status -eq 0 ]] || fail "$script --help exits $status"
  [[ $out == "Usage: scripts/$script"* ]] || fail "$script --help does not start with its usage: $out"
  [[ $out == *"--help"* ]] || fail "$script --help lists no options"
  [[ -z $err ]] || fail "$script --help writes to standard error: $err"
  [[ ! -s $log ]] || fail "$script --help ran: $(cat "$log")"

  run "$script" --no-such-option
  [[ $status -eq 2 ]] || fail "$script --no-such-option exits $status"
  [[ $err == *"unknown option '--no-such-option'"* ]] || fail "$script names no unknown option: $err"
  [[ -z $out ]] || fail "$script writes to standard output on a usage error: $out"
  [[ ! -s $log ]] || fail "$script ran despite a usage error: $(cat "$log")"
done

# The options work only in their own script.
run build.sh --quick
[[ $status -eq 2 ]] || fail "build.sh --quick exits $status"

jobs="-j $(nproc)"
run test.sh --quick
[[ $status -eq 0 ]] || fail "test.sh --quick exits $status: $err"
grep -q "^cmake --build $work/build $jobs$" "$log" || fail "test.sh --quick builds without $jobs: $(cat "$log")"
grep "^ctest " "$log" | grep -qF -- "-LE ^long\$" || fail "test.sh --quick runs the long tests: $(cat "$log")"
! grep -q "KELP_FUZZ=ON\|^fuzz_" "$log" || fail "test.sh --quick fuzzes: $(cat "$log")"

# What CI runs: every test, then the fuzz run.
run test.sh
[[ $status -eq 0 ]] || fail "test.sh exits $status: $err"
grep -q "^ctest " "$log" || fail "test.sh runs no tests: $(cat "$log")"
! grep -q "^ctest .*-LE" "$log" || fail "test.sh leaves tests out: $(cat "$log")"
grep -q "^cmake --build $work/fuzz --target .* $jobs$" "$log" ||
  fail "test.sh builds no fuzz targets with $jobs: $(cat "$log")"
grep -q "^fuzz_font_build " "$log" || fail "test.sh runs no fuzzer: $(cat "$log")"

run test.sh --sanitize --quick
[[ $status -eq 0 ]] || fail "test.sh --sanitize --quick exits $status: $err"
grep -q "^cmake -S .*-DKELP_SANITIZE=ON" "$log" || fail "test.sh --sanitize builds without sanitizers: $(cat "$log")"
grep "^ctest " "$log" | grep -qF -- "-LE ^long\$" ||
  fail "test.sh --sanitize --quick runs the long tests: $(cat "$log")"
! grep -q "KELP_FUZZ=ON" "$log" || fail "test.sh --sanitize fuzzes: $(cat "$log")"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "all script checks passed"
