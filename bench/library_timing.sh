#!/usr/bin/env bash
# Measures the window with a large library: the time to the first frame
# with 200 projects, and the main thread's longest busy stretch while
# another program (orvana-cli) changes one project after another and the
# window takes each change in. Runs under Xvfb when there is no display.
# Usage: bench/library_timing.sh [BUILD_DIR] [PROJECTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-200}
bin=$build/src/ui/orvana
cli=$build/src/cli/orvana-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache
mkdir -m 700 "$XDG_RUNTIME_DIR"

ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine -t 2 \
  -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/clip.mp4"
"$cli" new "$work/clip.mp4" --library "$work/lib" >/dev/null
first=$(ls "$work/lib")
for i in $(seq 2 "$count"); do
  id=$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)
  cp -r "$work/lib/$first" "$work/lib/$id"
done
echo "library: $(ls "$work/lib" | wc -l) projects"

ORVANA_TIMING=1 "$bin" --library "$work/lib" 2>"$work/err" &
pid=$!
until grep -q 'first frame' "$work/err" 2>/dev/null; do sleep 0.1; done
sed -n 's/^orvana: \(first frame [0-9]* ms after main\).*/  \1/p' "$work/err"
# Another program renames 20 projects, one every 0.25 s.
for dir in $(ls "$work/lib" | head -20); do
  "$cli" transcribe "$work/lib/$dir" --words 2 >/dev/null 2>&1 || true
  sleep 0.25
done
sleep 1
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "while 20 projects were changed by orvana-cli:"
# The stretch that ends with the first frame is the window being made.
shown=$(sed -n 's/^orvana: first frame \([0-9]*\) ms.*/\1/p' "$work/err")
busy=$(sed -n 's/^orvana: main thread busy \([0-9]*\) ms, until \([0-9]*\) ms.*/\1 \2/p' "$work/err" |
  awk -v shown="$shown" '$2 > shown {print $1}' | sort -n | tail -1)
gaps=$(grep -c 'frame gap' "$work/err" || true)
echo "  longest main-thread stretch over 50 ms after the first frame: ${busy:-none}"
echo "  frame gaps over 50 ms: $gaps"
grep -E 'busy|gap' "$work/err" | sed 's/^/    /' | head -20
