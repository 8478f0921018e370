#!/usr/bin/env bash
# The preview player: playing a 10 s 1920×1080 30 fps H.264 source at the
# 720×1280 preview canvas with blurred fill and karaoke captions (target: no
# skipped frames; reports CPU per second of playing), exact seeks while
# paused on a 1080p source with a key frame every 2 s (target: median under
# 100 ms, 95th percentile under 200 ms), a style change while paused
# (target: under 40 ms, so under 80 ms with the editor's 40 ms pause), and
# the peak memory while playing a 4K source (target: under 400 MB), and
# picture against sound on a source that flashes on every beep, through a
# PulseAudio null sink this script starts (target: every flash within 45 ms);
# `phone` plays and seeks in a phone's kind of clip, 5 s of 3840×2160 at 60
# fps in HEVC (40 Mbit/s, a key frame every second): no skipped frames, at
# most one core while playing, seeks under 40 ms (median) and 80 ms (95th
# percentile). Play, seek and refresh first make the source's preview media,
# as the window does in the background, and say how long that took (targets:
# 1.5× the clip's length for the phone clip, 0.5× for the 1080p one) and its
# size per minute (phone clip: at most 250 MB).
# Usage: bench/player.sh [play|seek|refresh|memory|sync|phone]...  (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
data=${ORVANA_BENCH_DATA:-/tmp/orvana-bench}/player
build=${BUILD_DIR:-build-bench}
mkdir -p "$data"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

BUILD_DIR=$build BUILD_TYPE=Release ./scripts/build -DORVANA_BENCH=ON >/dev/null
bench=$build/bench/player_bench

source() {  # name size seconds
  [ -f "$data/$1.mp4" ] && return
  ff -f lavfi -i "testsrc2=size=$2:rate=30:duration=$3,noise=alls=5:allf=t" \
     -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=$3" \
     -c:v libx264 -preset medium -b:v 16M -g 60 -keyint_min 60 -pix_fmt yuv420p -c:a aac "$data/$1.mp4"
}
source hd 1920x1080 10
which=("$@")
[ ${#which[@]} -eq 0 ] && which=(play seek refresh memory sync phone)

# A sound server with a sink that plays into nothing, for the sync figure.
pulse() {
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$data/runtime}
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  pactl info >/dev/null 2>&1 && return
  command -v pulseaudio >/dev/null || { echo "sync: skipped, pulseaudio is not installed (scripts/setup installs it)"; return 1; }
  pulseaudio -D --exit-idle-time=-1 --system=false -n --load="module-null-sink sink_name=bench" \
    --load=module-native-protocol-unix 2>/dev/null || true
  sleep 1
  pactl info >/dev/null 2>&1 || { echo "sync: skipped, PulseAudio would not start here"; return 1; }
}
for w in "${which[@]}"; do
  case $w in
    play|seek|refresh) "$bench" "$w" "$data/hd.mp4" ;;
    memory) source uhd 3840x2160 5; "$bench" play "$data/uhd.mp4" ;;
    phone)
      if [ ! -f "$data/phone.mp4" ]; then
        ff -f lavfi -i "testsrc2=size=3840x2160:rate=60:duration=5,noise=alls=5:allf=t" \
           -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=5" \
           -c:v libx265 -preset superfast -b:v 40M -x265-params keyint=60:min-keyint=60:log-level=error \
           -tag:v hvc1 -pix_fmt yuv420p -c:a aac "$data/phone.mp4"
      fi
      "$bench" play "$data/phone.mp4"
      "$bench" seek "$data/phone.mp4" ;;
    sync)
      if [ ! -f "$data/flash.mp4" ]; then
        ff -f lavfi -i "color=c=black:size=640x360:rate=30:duration=10,drawbox=c=white:t=fill:enable='lt(mod(t\,1)\,0.1)'" \
           -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=10,volume=volume=0:enable='gte(mod(t\,1)\,0.1)'" \
           -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac "$data/flash.mp4"
      fi
      if pulse; then "$bench" sync "$data/flash.mp4"; fi ;;
    *) echo "unknown: $w" >&2; exit 2 ;;
  esac
done
