#!/usr/bin/env bash
# Export speed with cuts: orvana-cli export of a 10 s 1920×1080 30 fps
# source to vertical hd with karaoke captions, once as it is and once with a
# 0.6 s pause cut out every two seconds. Prints the median of ROUNDS
# (default 3) interleaved rounds as seconds of work per second of output;
# target: with cuts no worse than without (ratio within 1.05).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
data=${ORVANA_BENCH_DATA:-/tmp/orvana-bench}/export-cuts
build=${BUILD_DIR:-build}
mkdir -p "$data"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

cmake --build "$build" --target orvana-cli >/dev/null
cli=$build/src/cli/orvana-cli

if [ ! -f "$data/source.mp4" ]; then
  # A tone that stops for the second half of every second second.
  ff -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
     -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=10,volume=enable='gte(mod(t,2),1.2)':volume=0" \
     -c:v libx264 -preset medium -b:v 16M -pix_fmt yuv420p -c:a aac -b:a 160k "$data/source.mp4"
fi

rm -rf "$data/library"
plain=$("$cli" new "$data/source.mp4" --library "$data/library")
cut=$("$cli" new "$data/source.mp4" --library "$data/library")
python3 - "$plain/project.json" "$cut/project.json" <<'PY'
import json, sys, uuid
for n, path in enumerate(sys.argv[1:]):
    p = json.load(open(path))
    words = "so this is how we made the whole thing work in one day".split()
    lines, t = [], 0.2
    while t < 9.5:
        ws = []
        for k in range(4):
            ws.append({"id": str(uuid.uuid4()).upper(), "text": words[(len(lines) * 4 + k) % len(words)],
                       "start": t, "end": t + 0.22, "emphasis": False})
            t += 0.25
        lines.append({"id": str(uuid.uuid4()).upper(), "words": ws})
        t += 0.15
    p["lines"] = lines
    p["aspect"], p["fill"], p["quality"], p["codec"] = "vertical", "blur", "hd", "h264"
    if n == 1:
        p["cuts"] = [{"start": 2 * k + 1.3, "end": 2 * k + 1.9, "kind": "pause"} for k in range(5)]
    json.dump(p, open(path, "w"), indent=2, sort_keys=True)
PY

seconds() { python3 -c "import json,sys; print(json.load(sys.stdin)['format']['duration'])" < <(ffprobe -v error -show_entries format=duration -of json "$1"); }
run() {  # project, output → seconds of work per output second
  local start end
  start=$(date +%s.%N)
  "$cli" export "$1" -o "$2" 2>/dev/null
  end=$(date +%s.%N)
  python3 -c "print(($end - $start) / $(seconds "$2"))"
}

plainTimes=() cutTimes=()
for ((r = 0; r < rounds; r++)); do
  plainTimes+=("$(run "$plain" "$data/plain.mp4")")
  cutTimes+=("$(run "$cut" "$data/cut.mp4")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
p=$(median "${plainTimes[@]}") c=$(median "${cutTimes[@]}")
echo "output seconds: without cuts $(seconds "$data/plain.mp4"), with cuts $(seconds "$data/cut.mp4")"
echo "seconds of work per output second: without cuts $p, with cuts $c"
python3 -c "print('ratio with/without: %.3f (target ≤ 1.05)' % ($c / $p))"
