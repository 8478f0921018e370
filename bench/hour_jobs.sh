#!/usr/bin/env bash
# Long jobs on hour-long material (bench/hour_material.py: the LibriVox
# recordings of pocketsphinx-testdata looped into a talk under a moving
# test picture), each pinned to two cores:
#  - recognition of MINUTES (default 60) of talk, `orvana-cli transcribe` of
#    a project, its wall time as a share of the talk's length and the peak
#    memory of the whole process tree (the command and its decoding
#    workers, bench/tree_memory.py). Target: <= 0.5x the length, <= 1 GB;
#  - the same recognition killed (kill -9) once it says 50 %, then run
#    again: the work done twice is the killed run's time plus the resumed
#    run's less the uninterrupted run's. Target: <= 60 s;
#  - export of a 1-minute and a MINUTES-minute 1920x1080 30 fps talk with
#    its captions (bench/long_export, x264 at PRESET, default ultrafast so
#    that an hour fits an evening; the preset sets the encoder's own
#    memory, which is the same for both lengths): peak resident memory
#    (/usr/bin/time). Target: the long one within 10 % of the short one;
#  - Cancel of the long export 30 s in: how long it takes to end after the
#    request, and whether a file is left (target: within a second, none);
#    and the same through orvana-cli export and Ctrl-C, as the user does it.
# Material and projects go to $ORVANA_BENCH_DATA (default /tmp/orvana-bench)/hour.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
preset=${PRESET:-ultrafast}
cores=${ORVANA_BENCH_CORES:-0,1}
data=${ORVANA_BENCH_DATA:-/tmp/orvana-bench}/hour
build=${BUILD_DIR:-build}
cli=$build/src/cli/orvana-cli
mkdir -p "$data"
pin() { taskset -c "$cores" "$@"; }
cmake --build "$build" --target orvana-cli long_export utterances >/dev/null

[ -f "$data/talk-$minutes.mp4" ] || pin bench/hour_material.py "$minutes" "$data/talk-$minutes.mp4"
[ -f "$data/hd-1.mp4" ] || pin bench/hour_material.py 1 "$data/hd-1.mp4" --size 1920x1080 --rate 30
[ -f "$data/hd-$minutes.mp4" ] || pin bench/hour_material.py "$minutes" "$data/hd-$minutes.mp4" --size 1920x1080 --rate 30
rm -rf "$data/library"
project() { "$cli" new "$1" --library "$data/library" | head -1; }
seconds() { python3 -c "import sys; print(float(sys.argv[1]) * 60)" "$1"; }
wall() { sed -n 's/^wall \([0-9.]*\) s.*/\1/p' <<<"$1"; }

# --- recognition ---------------------------------------------------------------
full=$(project "$data/talk-$minutes.mp4")
r=$(pin bench/tree_memory.py --stderr "$data/full.err" -- "$cli" transcribe "$full")
t_full=$(wall "$r")
printf 'recognition of %s min: %s; %.3f x its length (target <= 0.5), memory target <= 1024 MB\n' \
  "$minutes" "$r" "$(python3 -c "print($t_full / $(seconds "$minutes"))")"

# --- killed at 50 % and resumed --------------------------------------------------
killed=$(project "$data/talk-$minutes.mp4")
began=$(date +%s.%N)
# Started straight from this shell (not through a function, which would run
# in a subshell of its own), so that $! is the command itself.
taskset -c "$cores" "$cli" transcribe "$killed" 2>"$data/killed.err" &
pid=$!
until grep -q "Listening… 50%" "$data/killed.err" 2>/dev/null; do sleep 0.05; done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
t_kill=$(python3 -c "print($(date +%s.%N) - $began)")
# What the journal kept against the speech there is (bench/utterances, the
# recogniser's own cut): what was decoded by the kill and not kept is the
# decoding lost, at most the utterances on their way.
ffmpeg -nostdin -loglevel error -y -i "$data/talk-$minutes.mp4" -vn -ac 1 -ar 16000 -c:a pcm_s16le "$data/talk.wav"
read -r count speech < <("$build/bench/utterances" "$data/talk.wav")
rm -f "$data/talk.wav"
kept=$(python3 - "$killed/listening.journal" <<'PY'
import sys
samples = 0
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("A "):
        begin, end = line.split()[1:3]
        samples += int(end) - int(begin)
print(samples / 16000)
PY
)
printf 'kept when killed: %.0f s of the %.0f s of speech in %s utterances (%.1f %%)\n' \
  "$kept" "$speech" "$count" "$(python3 -c "print(100 * $kept / $speech)")"
r=$(pin bench/tree_memory.py --stderr "$data/resumed.err" -- "$cli" transcribe "$killed")
t_resume=$(wall "$r")
printf 'killed at 50 %% after %.1f s; resumed: %s (%s)\n' "$t_kill" "$r" "$(grep -m1 'Going on' "$data/resumed.err" || echo 'did not go on')"
printf 'work done twice: %.1f s by the wall clock (target <= 60; on a busy machine the runs'"'"' own pace varies more)\n' \
  "$(python3 -c "print($t_kill + $t_resume - $t_full)")"
python3 - "$full/project.json" "$killed/project.json" <<'PY'
import json, sys
a, b = (json.load(open(p))["lines"] for p in sys.argv[1:])
text = lambda ls: [" ".join(w["text"] for w in l["words"]) for l in ls]
ends = lambda ls: [(w["start"], w["end"]) for l in ls for w in l["words"]]
moved = sum(1 for x, y in zip(ends(a), ends(b)) if x != y)
print(f"resumed captions: {len(b)} lines, the same texts as uninterrupted: {text(a) == text(b)}; "
      f"{moved} of {len(ends(a))} word times differ (by at most "
      f"{max([abs(x[i] - y[i]) for x, y in zip(ends(a), ends(b)) for i in (0, 1)] + [0]) * 1000:.0f} ms)")
PY

# --- export of an hour -----------------------------------------------------------
peak() { sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\)/\1/p' "$1"; }
for m in 1 "$minutes"; do
  p=$(project "$data/hd-$m.mp4")
  pin "$cli" transcribe "$p" 2>/dev/null
  pin /usr/bin/time -v "$build/bench/long_export" "$p" "$data/export-$m.mp4" --preset "$preset" \
    >"$data/export-$m.out" 2>"$data/export-$m.err"
  printf 'export of %s min 1080p (%s): %s, peak %d MB\n' "$m" "$preset" "$(cat "$data/export-$m.out")" \
    "$(( $(peak "$data/export-$m.err") / 1024 ))"
  [ "$m" = 1 ] && short=$(peak "$data/export-$m.err") || long=$(peak "$data/export-$m.err")
  [ "$m" = 1 ] || long_project=$p
  rm -f "$data/export-$m.mp4"
done
printf 'peak memory, %s min against 1 min: %.3f (target <= 1.10)\n' "$minutes" "$(python3 -c "print($long / $short)")"

# --- Cancel ----------------------------------------------------------------------
pin "$build/bench/long_export" "$long_project" "$data/cancelled.mp4" --preset "$preset" --cancel-after 30 2>/dev/null
taskset -c "$cores" "$cli" export "$long_project" -o "$data/cancelled-cli.mp4" 2>/dev/null &
pid=$!
sleep 30
began=$(date +%s.%N)
kill -INT "$pid"
wait "$pid" || true
printf 'orvana-cli export, Ctrl-C 30 s in: ended %.3f s after it; file left: %s\n' \
  "$(python3 -c "print($(date +%s.%N) - $began)")" "$([ -e "$data/cancelled-cli.mp4" ] && echo yes || echo no)"
