#!/usr/bin/env bash
# kelp_text against OpenSCAD as whole processes: the same lines of DejaVu Sans
# at the same em, extruded 2 mm, written as STL. Not for CI: it installs
# packages and OpenSCAD takes minutes.
#
# Usage: bench/text/compare_openscad.sh [CHARACTERS]
#   CHARACTERS  how much of Text1000.txt to use (default all 1000)
# Environment: KELP_BUILD_DIR (default build), KELP_RUNS (default 5),
#   OPENSCAD_RUNS (default 1), KEEP_DIR=1 to keep the work directory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
characters=${1:-1000}
build=${KELP_BUILD_DIR:-$root/build}
kelp=$build/tools/kelp_text/kelp_text
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
kelp_runs=${KELP_RUNS:-5}
openscad_runs=${OPENSCAD_RUNS:-1}

# OpenSCAD's text(size = 10) sets FreeType's size in points at 100 dpi and
# reads the result as millimetres, so its em is 10 * 100 / 72 (OpenSCAD
# issue 4304; its later em= parameter undoes the factor).
openscad_size=10
em_mm=$(awk -v s="$openscad_size" 'BEGIN { printf "%.6f", s * 100 / 72 }')
# kelp_text stacks lines by the font's line height: DejaVu Sans' ascender -
# descender + line gap is 2384 of its 2048 units per em.
line_height_mm=$(awk -v e="$em_mm" 'BEGIN { printf "%.6f", e * 2384 / 2048 }')

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}
apt_updated=0
install_package() {
  if [ "$apt_updated" = 0 ]; then
    as_root apt-get update -qq
    apt_updated=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1" >/dev/null
}

command -v openscad >/dev/null || install_package openscad
command -v hyperfine >/dev/null || install_package hyperfine || true
[ -f "$font" ] || install_package fonts-dejavu-core

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target kelp_text -j2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_openscad.XXXXXX")
if [ "${KEEP_DIR:-0}" = 1 ]; then
  echo "work directory: $work"
else
  trap 'rm -rf "$work"' EXIT
fi

# The first CHARACTERS characters, line feeds counted, as the benchmark reads them.
head -c "$characters" "$here/Text1000.txt" >"$work/text.txt"
echo >>"$work/text.txt"

# One text() per line: OpenSCAD's text() draws a single line.
k=0
while IFS= read -r line; do
  escaped=$(printf '%s' "$line" | sed 's/\\/\\\\/g; s/"/\\"/g')
  printf 'translate([0, %s, 0]) linear_extrude(height = 2) text("%s", size = %s, font = "DejaVu Sans");\n' \
    "$(awk -v k="$k" -v h="$line_height_mm" 'BEGIN { printf "%.6f", (k ? -k * h : 0) }')" "$escaped" "$openscad_size"
  k=$((k + 1))
done <"$work/text.txt" >"$work/text.scad"

kelp_command="'$kelp' --quiet --font '$font' --size $em_mm --depth 2 --text-file '$work/text.txt' --output '$work/kelp.stl'"
openscad_command="openscad --export-format binstl -o '$work/openscad.stl' '$work/text.scad' >/dev/null 2>&1"

# Mean wall-clock seconds of a command over RUNS runs.
time_command() {
  local runs=$1 command=$2 name=$3
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --runs "$runs" --export-csv "$work/$name.csv" "$command" >/dev/null
    awk -F, 'NR == 2 { printf "%.3f", $2 }' "$work/$name.csv"
  else
    local total=0 seconds
    for _ in $(seq "$runs"); do
      seconds=$( { /usr/bin/time -f %e bash -c "$command" >/dev/null 2>/dev/null; } 2>&1 | tail -n 1)
      total=$(awk -v t="$total" -v s="$seconds" 'BEGIN { print t + s }')
    done
    awk -v t="$total" -v n="$runs" 'BEGIN { printf "%.3f", t / n }'
  fi
}

# Triangles of a binary STL, or of an ASCII one by its facets.
triangle_count() {
  if [ "$(head -c 5 "$1")" = solid ] && grep -q "facet normal" "$1"; then
    grep -c "facet normal" "$1"
  else
    od -A n -t u4 -j 80 -N 4 "$1" | tr -d ' '
  fi
}

# Closed when every edge, by vertex position, is used as often in one
# direction as in the other (several solids may meet at one position).
closed_check() {
  command -v python3 >/dev/null || { echo "n/a"; return; }
  python3 - "$1" <<'PYTHON'
import collections, struct, sys
data = open(sys.argv[1], "rb").read()
triangles = []
if data[:5] == b"solid" and b"facet normal" in data:
    corners = [tuple(line.split()[1:4]) for line in data.decode().splitlines() if line.strip().startswith("vertex")]
    triangles = [corners[i:i + 3] for i in range(0, len(corners), 3)]
else:
    count = struct.unpack_from("<I", data, 80)[0]
    for i in range(count):
        v = struct.unpack_from("<12f", data, 84 + 50 * i)
        triangles.append([v[3:6], v[6:9], v[9:12]])
edges = collections.Counter()
for t in triangles:
    for k in range(3):
        a, b = t[k], t[(k + 1) % 3]
        edges[(a, b)] += 1
open_edges = sum(abs(n - edges.get((b, a), 0)) for (a, b), n in edges.items())
print("yes" if triangles and open_edges == 0 else f"no ({open_edges} unmatched)")
PYTHON
}

kelp_seconds=$(time_command "$kelp_runs" "$kelp_command" kelp)
openscad_seconds=$(time_command "$openscad_runs" "$openscad_command" openscad)
[ -s "$work/kelp.stl" ] || { echo "kelp_text wrote no STL" >&2; exit 1; }
[ -s "$work/openscad.stl" ] || { echo "OpenSCAD wrote no STL" >&2; exit 1; }

echo "$characters characters, $k lines, DejaVu Sans, em $em_mm mm (OpenSCAD size $openscad_size), depth 2 mm"
echo "timing: $(command -v hyperfine >/dev/null && echo hyperfine || echo /usr/bin/time)," \
  "kelp_text $kelp_runs runs, OpenSCAD $openscad_runs; $(openscad --version 2>&1 | head -n 1)"
printf '%-10s %10s %10s %12s %-8s %8s\n' tool seconds triangles bytes closed ratio
for tool in kelp openscad; do
  file=$work/$tool.stl
  seconds=$([ $tool = kelp ] && echo "$kelp_seconds" || echo "$openscad_seconds")
  printf '%-10s %10s %10s %12s %-8s %8s\n' "$([ $tool = kelp ] && echo kelp_text || echo openscad)" "$seconds" \
    "$(triangle_count "$file")" "$(stat -c %s "$file")" "$(closed_check "$file")" \
    "$(awk -v s="$seconds" -v k="$kelp_seconds" 'BEGIN { printf "%.1fx", s / k }')"
done
