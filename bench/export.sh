#!/usr/bin/env bash
# Export speed and memory, side by side in one run:
#  - orvana-cli export of a 10 s 1920×1080 30 fps H.264 source to vertical
#    (1080×1920) with blurred fill and karaoke captions, at hd;
#  - the ffmpeg command doing the same work: split, cover-scale + gblur + eq
#    for the backdrop, fit-scale overlay, karaoke subtitles through libass,
#    the same x264 preset and quality, AAC sound (target: ours ≤ 0.65×);
#  - the encoder alone on our composed frames, read raw from memory
#    (target: ours ≤ 1.10×);
#  - the floor any tool has: the same process decoding the source (to
#    nothing) while encoding our frames, with no work between the two;
#  - a phone-like source (5 s 3840×2160 60 fps HEVC) to vertical 1080×1920
#    at 60 fps with blurred fill and captions, against ffmpeg doing the same
#    filters without any captions (target: ours ≤ 0.65×), and against the
#    same floor (decoding it while encoding our frames);
#  - peak memory of the same export at uhd, H.264 and HEVC (target: under 1000 MB).
# Prints the median of ROUNDS (default 5) interleaved rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
# The source's sensor noise and bit rate; decoding it is part of our time
# but not of the encoder's alone, so a cheaper source narrows that ratio.
noise=${ORVANA_BENCH_NOISE:-5} mbits=${ORVANA_BENCH_MBITS:-16}
data=${ORVANA_BENCH_DATA:-/tmp/orvana-bench}/export-$noise-$mbits
# A build folder of its own, so the release build does not replace the test build.
build=${BUILD_DIR:-build-bench}
mkdir -p "$data"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

BUILD_DIR=$build BUILD_TYPE=Release ./scripts/build -DORVANA_BENCH=ON >/dev/null
cli=$build/src/cli/orvana-cli

if [ ! -f "$data/source.mp4" ]; then
  # Camera-like by default: a moving test card with a little sensor noise
  # at a phone's 16 Mbit/s, and a tone.
  ff -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10,noise=alls=$noise:allf=t" \
     -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=10" \
     -c:v libx264 -preset medium -b:v ${mbits}M -maxrate $((mbits * 5 / 4))M -bufsize $((mbits * 5 / 4))M -pix_fmt yuv420p -c:a aac -b:a 160k \
     "$data/source.mp4"
fi

# A project with two four-word karaoke lines a second, and the same words as
# ASS karaoke for libass.
rm -rf "$data/library"
project=$("$cli" new "$data/source.mp4" --library "$data/library")
python3 - "$project/project.json" "$data/captions.ass" <<'PY'
import json, sys, uuid
path, ass = sys.argv[1], sys.argv[2]
p = json.load(open(path))
words = "so this is how we made the whole thing work in one day".split()
lines, t = [], 0.2
while t < 9.5:
    ws = []
    for k in range(4):
        w = words[(len(lines) * 4 + k) % len(words)]
        ws.append({"id": str(uuid.uuid4()).upper(), "text": w, "start": t, "end": t + 0.22, "emphasis": False})
        t += 0.25
    lines.append({"id": str(uuid.uuid4()).upper(), "words": ws})
    t += 0.15
p["lines"] = lines
p["aspect"], p["fill"], p["quality"], p["codec"] = "vertical", "blur", "hd", "h264"
json.dump(p, open(path, "w"), indent=2, sort_keys=True)

def stamp(s):
    return "%d:%02d:%05.2f" % (s // 3600, (s % 3600) // 60, s % 60)
with open(ass, "w") as f:
    f.write("[Script Info]\nScriptType: v4.00+\nPlayResX: 1080\nPlayResY: 1920\n\n[V4+ Styles]\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
            "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
            "Alignment, MarginL, MarginR, MarginV, Encoding\n"
            "Style: K,Inter Black,104,&H0019DBFF,&H00FFFFFF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,5,0,"
            "2,65,65,430,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
            "Effect, Text\n")
    for l in lines:
        ws = l["words"]
        text = "".join("{\\kf%d}%s " % (round((w["end"] - w["start"]) * 100 + 3), w["text"]) for w in ws)
        f.write("Dialogue: 0,%s,%s,K,,0,0,0,,%s\n" % (stamp(ws[0]["start"]), stamp(ws[-1]["end"] + 0.4), text.strip()))
PY

preset=medium crf=18
filters="[0:v]split[a][b];[a]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,scale=270:480,"
filters+="gblur=sigma=9.45,eq=brightness=-0.08:saturation=1.1,scale=1080:1920[bg];[b]scale=1080:608[fg];"
filters+="[bg][fg]overlay=0:656,ass=$data/captions.ass[v]"

ours()   { "$cli" export "$project" -o "$data/ours.mp4" 2>/dev/null; }
theirs() { ff -i "$data/source.mp4" -filter_complex "$filters" -map "[v]" -map 0:a -c:v libx264 -preset $preset \
             -crf $crf -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart "$data/ffmpeg.mp4"; }
# The floor: exactly the frames our pipeline composes (written once without
# loss, then decoded into memory-backed storage), through the encoder alone.
frames=/dev/shm/orvana-bench-frames.yuv
"$build/bench/lossless_export" "$project" "$data/lossless.mp4"
ff -i "$data/lossless.mp4" -f rawvideo -pix_fmt yuv420p "$frames"
floor()  { ff -f rawvideo -pix_fmt yuv420p -s 1080x1920 -r 30 -i "$frames" -c:v libx264 -preset $preset -crf $crf \
             -movflags +faststart "$data/floor.mp4"; }
# Decoding and encoding alone: ffmpeg decodes the source into nothing while
# it encodes our frames, both in one process on the same cores.
both()   { ff -f rawvideo -pix_fmt yuv420p -s 1080x1920 -r "$2" -i "$frames" -i "$1" -map 0:v -c:v libx264 \
             -preset $preset -crf $crf -movflags +faststart "$data/both.mp4" -map 1:v -f null -; }

seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
o=() t=() f=() b=()
for ((i = 0; i < rounds; i++)); do
  o+=("$(seconds ours)"); t+=("$(seconds theirs)"); f+=("$(seconds floor)"); b+=("$(seconds both "$data/source.mp4" 30)")
done
rm -f "$frames"
mo=$(printf '%s\n' "${o[@]}" | median); mt=$(printf '%s\n' "${t[@]}" | median); mf=$(printf '%s\n' "${f[@]}" | median)
mb=$(printf '%s\n' "${b[@]}" | median)
printf 'export vertical/blur/karaoke hd, 10 s, x264 %s crf %s: orvana %.2f s, ffmpeg+libass %.2f s, encoder alone %.2f s\n' \
  "$preset" "$crf" "$mo" "$mt" "$mf"
printf 'ratio to ffmpeg: %.3f (target <= 0.65); ratio to the encoder alone: %.3f (target <= 1.10)\n' \
  "$(echo "$mo / $mt" | bc -l)" "$(echo "$mo / $mf" | bc -l)"
printf 'floor: decoding the source while encoding our frames %.2f s = %.3f x the encoder alone, %.3f x ffmpeg+libass; orvana %.3f x that floor\n' \
  "$mb" "$(echo "$mb / $mf" | bc -l)" "$(echo "$mb / $mt" | bc -l)" "$(echo "$mo / $mb" | bc -l)"

# The phone-like case: 4K60 HEVC, as a phone records it, to vertical at 60 fps.
if [ ! -f "$data/phone.mp4" ]; then
  ff -f lavfi -i "testsrc2=size=3840x2160:rate=60:duration=5,noise=alls=$noise:allf=t" \
     -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=5" \
     -c:v libx265 -preset ultrafast -b:v 50M -tag:v hvc1 -pix_fmt yuv420p -x265-params log-level=error \
     -c:a aac -b:a 160k "$data/phone.mp4"
fi
phone=$("$cli" new "$data/phone.mp4" --library "$data/library")
python3 - "$project/project.json" "$phone/project.json" <<'PY'
import json, sys
src, dst = sys.argv[1], sys.argv[2]
lines = json.load(open(src))["lines"]
p = json.load(open(dst))
p["lines"] = [l for l in lines if l["words"][-1]["end"] < 4.9]
p["aspect"], p["fill"], p["quality"], p["codec"] = "vertical", "blur", "hd", "h264"
json.dump(p, open(dst, "w"), indent=2, sort_keys=True)
PY
phoneFilters="[0:v]split[a][b];[a]scale=1080:1920:force_original_aspect_ratio=increase,crop=1080:1920,scale=270:480,"
phoneFilters+="gblur=sigma=9.45,eq=brightness=-0.08:saturation=1.1,scale=1080:1920[bg];[b]scale=1080:608[fg];"
phoneFilters+="[bg][fg]overlay=0:656[v]"
oursPhone()   { "$cli" export "$phone" -o "$data/ours-phone.mp4" 2>/dev/null; }
theirsPhone() { ff -i "$data/phone.mp4" -filter_complex "$phoneFilters" -map "[v]" -map 0:a -c:v libx264 -preset $preset \
                  -crf $crf -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart "$data/ffmpeg-phone.mp4"; }
"$build/bench/lossless_export" "$phone" "$data/lossless-phone.mp4"
ff -i "$data/lossless-phone.mp4" -f rawvideo -pix_fmt yuv420p "$frames"
po=() pt=() pb=()
for ((i = 0; i < rounds; i++)); do
  po+=("$(seconds oursPhone)"); pt+=("$(seconds theirsPhone)"); pb+=("$(seconds both "$data/phone.mp4" 60)")
done
rm -f "$frames"
mpo=$(printf '%s\n' "${po[@]}" | median); mpt=$(printf '%s\n' "${pt[@]}" | median)
mpb=$(printf '%s\n' "${pb[@]}" | median)
printf 'phone-like 4K60 HEVC, 5 s, to vertical 60 fps blur: orvana with captions %.2f s, ffmpeg without captions %.2f s\n' "$mpo" "$mpt"
printf 'phone-like ratio to ffmpeg: %.3f (target <= 0.65)\n' "$(echo "$mpo / $mpt" | bc -l)"
printf 'phone-like floor: decoding it while encoding our frames %.2f s = %.3f x ffmpeg; orvana %.3f x that floor\n' \
  "$mpb" "$(echo "$mpb / $mpt" | bc -l)" "$(echo "$mpo / $mpb" | bc -l)"

for codec in h264 hevc; do
  peak=$( { /usr/bin/time -f '%M' "$cli" export "$project" -o "$data/uhd.mp4" --quality uhd --codec $codec 2>&1 >/dev/null; } | tail -n 1)
  printf 'uhd %s export peak memory: %d MB (target < 1000 MB)\n' $codec "$((peak / 1024))"
done
