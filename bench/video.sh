#!/usr/bin/env bash
# Makes the large files the video benchmarks need (once; kept in
# ORVANA_BENCH_DATA, default /tmp/orvana-bench) and runs them with their
# command-line comparisons: probe of a one-hour MP4, sound extraction from a
# ten-minute video beside `ffmpeg -ac 1 -ar 16000`, and making a project
# from a 1 GB file beside `cp`. Prints medians of nine rounds, run
# interleaved so that a change of load on the machine hits both sides alike.
set -euo pipefail
cd "$(dirname "$0")/.."
data=${ORVANA_BENCH_DATA:-/tmp/orvana-bench}
build=${BUILD_DIR:-build}
mkdir -p "$data"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

if [ ! -f "$data/one-minute.mp4" ]; then
  # 320×240 at 30 fps with stereo sound, like a small phone clip.
  ff -f lavfi -i testsrc2=size=320x240:rate=30:duration=60 \
     -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 "$data/one-minute.mp4"
fi
# Longer files are the minute looped without re-encoding: 108,000 video
# frames in the hour's index, with the index at the end as cameras write it.
[ -f "$data/one-hour.mp4" ] || ff -stream_loop 59 -i "$data/one-minute.mp4" -c copy "$data/one-hour.mp4"
[ -f "$data/ten-minutes.mp4" ] || ff -stream_loop 9 -i "$data/one-minute.mp4" -c copy "$data/ten-minutes.mp4"
if [ ! -f "$data/one-gigabyte.mkv" ]; then
  # Uncompressed pictures make a 1 GB video quickly.
  ff -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 9300 -c:v rawvideo -pix_fmt yuv420p \
     "$data/one-gigabyte.mkv"
fi

BUILD_TYPE=Release ./scripts/build -DORVANA_BENCH=ON >/dev/null
ORVANA_BENCH_DATA=$data "$build/bench/video_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_filter="${1:-.}"
