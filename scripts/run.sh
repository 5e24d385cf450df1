#!/usr/bin/env bash
# Builds the program and starts it, or takes a screenshot of it without a
# display; --help tells more.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/run.sh

Installs what is missing (scripts/setup.sh), builds the program into build/
(or $KELP_BUILD_DIR), one compile job per core, and starts it. Without a
display (DISPLAY unset) it runs the program under Xvfb, saves a screenshot
of its window as screenshot.png in the repository root after about two
seconds, says where it is, and stops.

Options:
  --help  show this help and exit

Exit status: that of the program; 1 when the window could not be grabbed,
2 usage error.
USAGE
}

source "$(dirname "$0")/options.sh"
only_help_option "$@"

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${KELP_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kelp_glyphs -j "$(nproc)"
program="$build/app/kelp_glyphs"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$program"
fi

screenshot="$root/screenshot.png"
rm -f "$screenshot"
echo "No DISPLAY: running the program under Xvfb for a screenshot."
# xcb, so that the window lands on Xvfb even inside a Wayland session.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -u
  "$1" & pid=$!
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "The program ended before its window could be grabbed (exit code $?)." >&2; exit 1
  fi
  window=$(xwininfo -root -tree | awk "/\"Kelp glyphs\": \\(/ { print \$1; exit }")
  status=0
  if [[ -z "$window" ]]; then
    echo "The program shows no window." >&2; status=1
  else
    import -window "$window" "$2" || status=1
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit "$status"
' run-sh "$program" "$screenshot"
echo "Screenshot of the window: $screenshot"
