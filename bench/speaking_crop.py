#!/usr/bin/env python3
"""The crop that follows whoever speaks: the speaking face inside the crop.

Makes, once into BUILD/bench-speaking, 60 s 1280x720 clips at 30 frames a
second from the astronaut photo in python3-skimage's data: her head twice,
side by side (the faces' centres at 0.20 and 0.76 of the width), each
swaying a little, with light picture noise; in the "close" clip the faces
are 108 pixels wide, in the "wide" one 65, and in the "faint" one 65 with
a mouth bar of a lip's colour, not much darker than the lips. Two speakers take turns of 2 to
15 s (drawn with a fixed seed, 0.1 to 0.8 s apart); the first to speak is
the one on the right. While a face's speaker talks, a dark bar on its mouth
opens and closes unevenly; the listener's mouth moves now and then too (a
short "mm" of 0.4 s every four seconds or so).

Runs bench/speaking_crop (the face search, then the camera path framed for
the known turns, exactly as the preview and the export frame it) on two
cores (taskset -c 0,1), with the mouths measured and without (three times
each, in turn, keeping the quickest), and prints:
the share of speech time during which the speaking face (its whole box) is
inside the vertical (9:16) crop (target >= 90 %); how long the search took
and how much the mouths add to it; and the shortest time a placement was
held (at least 1 s); and, for the close clip, the same at 10 pictures a
second, to show what a denser search would buy and cost.

Usage: bench/speaking_crop.py [BUILD_DIR]   (default: build)
"""
import os, random, subprocess, sys

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
build = sys.argv[1] if len(sys.argv) > 1 else "build"
program = os.path.join(build, "bench/speaking_crop")
work = os.path.join(build, "bench-speaking")
os.makedirs(work, exist_ok=True)

SECONDS, WIDTH = 60, 1280
FACE_AT, FACE_W = 0.406, 0.42         # the face's centre and width, as shares of the head's width
LEFT = 150                            # the left head's left edge; the right one's is as far from the right
SWAY = "8*sin(t*0.9+{})"              # pixels
# The mouth in the photo's 260x300 crop of the head.
MOUTH_X, MOUTH_Y, MOUTH_W, MOUTH_H = 84, 138, 40, 18

def turns():
    rnd = random.Random(7)
    out, t, who = [], 0.3, 0
    while t < SECONDS - 2:
        end = min(SECONDS, t + rnd.uniform(2, 15))
        out.append((t, end, who))
        t, who = end + rnd.uniform(0.1, 0.8), 1 - who
    return out

def right(head_w): return WIDTH - LEFT - head_w

def face_x(face, t, head_w):
    import math
    left = (right(head_w) if face == 0 else LEFT) + 8 * math.sin(t * 0.9 + face)
    return (left + FACE_AT * head_w) / WIDTH

def clip(spoken, name, head_w, colour):
    path = os.path.join(work, f"two-faces-{name}-60s.mp4")
    if os.path.exists(path): return path
    k = head_w / 260
    box = (f"x={round(MOUTH_X * k)}:y={round(MOUTH_Y * k)}:w={round(MOUTH_W * k)}:h={round(MOUTH_H * k)}"
           f":c={colour}:t=fill")
    talking = "gt(sin(23*t)+sin(14*t+1),0.2)"
    def mouth(face):
        during = "+".join(f"between(t,{a:.2f},{b:.2f})" for a, b, s in spoken if s == face)
        aside = f"lt(mod(t+{2 + 2 * face},4.1),0.4)"
        return f"drawbox={box}:enable='({during})*{talking}+{aside}'"
    graph = (f"[1]crop=260:300:120:0,scale={head_w}:{round(300 * k) // 2 * 2},split[a][b];"
             f"[a]{mouth(0)}[r];[b]{mouth(1)}[l];"
             f"[0][l]overlay=x='{LEFT}+{SWAY.format(1)}':y=200:shortest=1[m];"
             f"[m][r]overlay=x='{right(head_w)}+{SWAY.format(0)}':y=200:shortest=1,noise=alls=6:allf=t")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"color=c=0x607080:s={WIDTH}x720:r=30:d={SECONDS}", "-loop", "1", "-framerate", "30",
                    "-i", PHOTO, "-filter_complex", graph, "-t", str(SECONDS), "-c:v", "libx264",
                    "-preset", "veryfast", "-pix_fmt", "yuv420p", path], check=True)
    return path

def run(video, turns_file, *extra):
    out = subprocess.run(["taskset", "-c", "0,1", program, video, turns_file, *extra], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    seconds = float(out[0].split()[1])
    shots = out[1].split()[1:]
    frames = [tuple(map(float, l.split())) for l in out[2:]]
    return seconds, shots, frames

def measure(name, head_w, spoken, turns_file, rate=None, plain=True, colour="0x301010"):
    video = clip(spoken, name, head_w, colour)
    extra = ["--rate", str(rate)] if rate else []
    took, without = [], []
    for _ in range(3):
        seconds, shots, frames = run(video, turns_file, *extra)
        took.append(seconds)
        if plain: without.append(run(video, turns_file, "--no-mouths", *extra)[0])
    view = (9 / 16) / (16 / 9)
    half_face = FACE_W * head_w / WIDTH / 2
    speech = inside = 0
    cuts, last = [], None
    for t, c in frames:
        c = min(max(c, view / 2), 1 - view / 2)
        if last is not None and abs(c - last) > 0.2: cuts.append(t)
        last = c
        for a, b, s in spoken:
            if a <= t < b:
                speech += 1
                x = face_x(s, t, head_w)
                inside += c - view / 2 <= x - half_face and x + half_face <= c + view / 2
    held = min((b - a for a, b in zip([0.0] + cuts, cuts + [SECONDS])), default=SECONDS)
    took = min(took)
    print(f"{name} ({round(FACE_W * head_w)} px faces){f', {rate} pictures a second' if rate else ''}: "
          f"shots {shots[0]}, with several faces {shots[1]}")
    print(f"  speaking face inside the vertical crop: {100 * inside / speech:.1f} % of speech time (target >= 90 %)")
    print(f"  cuts between the faces: {len(cuts)}; shortest placement held {held:.2f} s (at least 1 s)")
    line = f"  search on two cores: {took:.2f} s = {took / SECONDS:.3f}x the length"
    if plain:
        without = min(without)
        line += f"; without the mouths {without:.2f} s: the mouths add {100 * (took - without) / without:+.1f} %"
    print(line)

def main():
    if not os.path.exists(PHOTO): sys.exit("needs python3-skimage (its data has the face photo)")
    if not os.path.exists(program): sys.exit(f"build {program} first")
    spoken = turns()
    turns_file = os.path.join(work, "turns.txt")
    with open(turns_file, "w") as f:
        for a, b, s in spoken: f.write(f"{a:.3f} {b:.3f} {s}\n")
    print(f"turns: {len(spoken)} of {min(b - a for a, b, _ in spoken):.1f} to {max(b - a for a, b, _ in spoken):.1f} s")
    measure("close", 260, spoken, turns_file)
    measure("wide", 156, spoken, turns_file)
    measure("faint", 156, spoken, turns_file, colour="0xa06060", plain=False)
    measure("close", 260, spoken, turns_file, rate=10, plain=False)

main()
