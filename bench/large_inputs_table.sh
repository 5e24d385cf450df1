#!/usr/bin/env bash
# Runs the large-input benchmarks of triangulation_bench (Large/...) and
# prints two markdown tables: each triangulator's time over GLU's in the same
# run, and the time per input point, one row per input and size.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: bench/large_inputs_table.sh [--filter REGEX] [--json FILE]... [--keep FILE]

Builds triangulation_bench in $KELP_BUILD_DIR (default build-bench, configured
RelWithDebInfo with the benchmarks when it is not yet), runs the benchmarks
named Large/... and prints the tables on standard output (the benchmark's own
output goes to standard error). Times are CPU times: the ratios hold better
than wall-clock time on a loaded machine.

Options:
  --filter REGEX  only inputs matching REGEX, e.g. 'spiral|holes' or 'coast/10k'
  --json FILE     print the tables of earlier runs' JSON output instead (may
                  be repeated; a later file's runs replace an earlier one's)
  --keep FILE     also write this run's JSON output to FILE
  --help          show this help and exit

Environment: KELP_MIN_TIME seconds per benchmark (default 0.1),
KELP_BENCH_SLOW=1 to run the runs that take over 30 s per call too.
USAGE
}

source "$(dirname "$0")/../scripts/options.sh"

filter="." json=() keep=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --help) usage; exit 0 ;;
    --filter) filter=${2:?--filter needs a value}; shift 2 ;;
    --json) json+=("${2:?--json needs a value}"); shift 2 ;;
    --keep) keep=${2:?--keep needs a value}; shift 2 ;;
    *) unknown_option "$1" ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${#json[@]} -eq 0 ]]; then
  build=${KELP_BUILD_DIR:-$root/build-bench}
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELP_BUILD_APP=OFF \
      -DKELP_BUILD_TEXT_SOLIDS=OFF -DKELP_BUILD_TESTS=OFF -DKELP_BENCHMARKS=ON >&2
  fi
  cmake --build "$build" --target triangulation_bench -j2 >&2
  out=$(mktemp "${TMPDIR:-/tmp}/large_inputs.XXXXXX.json")
  trap 'rm -f "$out"' EXIT
  "$build/bench/triangulation_bench" --benchmark_filter="^Large/($filter)" \
    --benchmark_min_time="${KELP_MIN_TIME:-0.1}" --benchmark_out="$out" --benchmark_out_format=json >&2
  [[ -z "$keep" ]] || cp "$out" "$keep"
  json=("$out")
fi

python3 - "${json[@]}" <<'PYTHON'
import json
import sys

# Benchmark names are Large/<input>/<size>/<triangulator>.
runs = {}
inputs, contenders = [], []
for run in [run for path in sys.argv[1:] for run in json.load(open(path))["benchmarks"]]:
    parts = run["name"].split("/")
    if len(parts) != 4 or parts[0] != "Large":
        continue
    row, contender = parts[1] + " " + parts[2], parts[3]
    if row not in inputs:
        inputs.append(row)
    if contender not in contenders:
        contenders.append(contender)
    runs[row, contender] = run

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def cpu_seconds(run):
    return run["cpu_time"] * SECONDS[run["time_unit"]]


def failed(run):
    if run is None:
        return "-"
    if run.get("error_occurred"):
        message = run.get("error_message", "")
        return "skipped (slow)" if "30 s" in message else "FAILED"
    return None


def ratio_cell(row, contender):
    run, glu = runs.get((row, contender)), runs.get((row, "glu"))
    if failed(run):
        return failed(run)
    if failed(glu):
        return "no GLU"
    return f"{cpu_seconds(run) / cpu_seconds(glu):.2f}"


def per_point_cell(row, contender):
    run = runs.get((row, contender))
    if failed(run):
        return failed(run)
    nanoseconds = run["time_per_point"] * 1e9
    return f"{nanoseconds:.0f}" if nanoseconds >= 100 else f"{nanoseconds:.1f}"


def points(row):
    run = runs.get((row, "glu"))
    return f"{run['points']:.0f}" if run and "points" in run else "?"


def table(title, cell, columns):
    print(f"\n{title}\n")
    print("| input | points | " + " | ".join(columns) + " |")
    print("|---|---:|" + "---:|" * len(columns))
    for row in inputs:
        print(f"| {row} | {points(row)} | " + " | ".join(cell(row, c) for c in columns) + " |")


others = [c for c in contenders if c != "glu"]
table("CPU time relative to GLU (same run; below 1 is faster)", ratio_cell, others)
table("CPU time per input point (ns)", per_point_cell, contenders)
failures = [(name, run.get("error_message", "")) for name, run in runs.items() if failed(run) == "FAILED"]
for (row, contender), message in failures:
    print(f"\n{contender} on {row}: {message}")
PYTHON
