#!/usr/bin/env bash
# Measures the window: the time from starting orvana to its first frame
# (warm disk, median of 5 runs), and the longest gap between frames while
# it imports a large video (the copy runs off the main thread, so the
# busy indicator keeps drawing). Runs under Xvfb when there is no display.
# Usage: bench/window_timing.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=$build/src/ui/orvana
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

now_ms() { date +%s%3N; }

echo "start to first frame (ms):"
ORVANA_TIMING=quit "$bin" --library "$work/lib0" >/dev/null 2>&1  # warms the disk cache
times=()
for i in 1 2 3 4 5; do
  start=$(now_ms)
  ORVANA_TIMING=quit "$bin" --library "$work/lib$i" 2>"$work/err"
  line=$(grep -m1 'first frame' "$work/err")
  shown=$(sed -E 's/.* at ([0-9]+) ms since the epoch/\1/' <<<"$line")
  times+=($((shown - start)))
done
printf '  %s\n' "${times[@]}"
printf '  median: %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"

echo "import of a 60 s 1080p video (frame gaps over 50 ms are listed):"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine -t 60 \
  -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/big.mp4"
ls -l "$work/big.mp4" | awk '{print "  video size: " $5 " bytes"}'
ORVANA_TIMING=quit "$bin" --library "$work/libbig" "$work/big.mp4" 2>"$work/err"
grep -E 'frame gap|longest|import took' "$work/err" | sed 's/^/  /'
