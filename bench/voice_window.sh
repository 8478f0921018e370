#!/usr/bin/env bash
# Measures learning the voice in the background from the window: a library
# whose projects hold about 2.5 minutes of known speech (the LibriVox
# recordings of pocketsphinx-testdata, played six times, their transcripts
# made into known lines with orvana-cli align), the window opened on it with
# ORVANA_TIMING=1. Learning starts once the window shows; prints how long it
# took against the speech's length, whether the profile was kept, and the
# main thread's longest busy stretch while it ran. Runs under Xvfb when
# there is no display.
# Usage: bench/voice_window.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=$build/src/ui/orvana
cli=$build/src/cli/orvana-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"

data=/usr/share/pocketsphinx/test/data/librivox
inputs=()
for round in 1 2 3 4 5 6; do
  for id in 0870 0880 0890 0920 0930; do inputs+=(-i "$data/sense_and_sensibility_01_austen_64kb-$id.wav"); done
done
ffmpeg -v error -y "${inputs[@]}" -filter_complex "concat=n=30:v=0:a=1" "$work/speech.wav"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=15 -i "$work/speech.wav" -shortest \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le "$work/speech.mov"
for round in 1 2 3 4 5 6; do sed -e 's/ *(.*)$//' -e 's/<\/\?s>//g' "$data/transcription"; done >"$work/script.txt"
folder=$("$cli" new "$work/speech.mov" --library "$work/lib" | head -1)
"$cli" align "$folder" --script "$work/script.txt" --no-voice >/dev/null 2>&1
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/speech.wav")
echo "library: one project, ${seconds%.*} s of speech, every line known"

ORVANA_TIMING=1 "$bin" --library "$work/lib" 2>"$work/err" &
pid=$!
until grep -q 'first frame' "$work/err" 2>/dev/null; do sleep 0.1; done
start=$(date +%s.%N)
until [ -e "$XDG_DATA_HOME/Orvana/Voices/default.learned" ]; do sleep 0.2; done
took=$(echo "$(date +%s.%N) - $start" | bc)
sleep 1
kill "$pid"
wait "$pid" 2>/dev/null || true
printf 'learning took %.0f s for %.0f s of speech (%.2f of its length)\n' "$took" "$seconds" \
  "$(echo "$took / $seconds" | bc -l)"
if [ -e "$XDG_DATA_HOME/Orvana/Voices/default/voice.json" ]; then
  echo "profile kept: $(cat "$XDG_DATA_HOME/Orvana/Voices/default/voice.json" | tr -d '\n ')"
else
  echo "profile not kept (the held-out check measured no gain)"
fi
shown=$(sed -n 's/^orvana: first frame \([0-9]*\) ms.*/\1/p' "$work/err")
# Stretches that began after the first frame: the one the window's start
# runs through its first frame is not the learning's.
busy=$(sed -n 's/^orvana: main thread busy \([0-9]*\) ms, until \([0-9]*\) ms.*/\1 \2/p' "$work/err" |
  awk -v shown="$shown" '$2 - $1 >= shown {print $1}' | sort -n | tail -1)
echo "first frame ${shown} ms after start"
echo "while learning: longest main-thread stretch over 50 ms begun after the first frame: ${busy:-none}"
echo "  frame gaps over 50 ms: $(grep -c 'frame gap' "$work/err" || true)"
grep -E 'busy|gap' "$work/err" | sed 's/^/    /' | head -20
