#!/usr/bin/env python3
"""Following faces: analysis speed and how the crop tracks a face.

Makes test clips once into BUILD/bench-reframe from the astronaut photo in
python3-skimage's data: a 1080p30 clip (60 s) where the face stands still,
walks from the left third to the right third and back, with a shot change
to a second background where the face stands at the right; and a 4K60 HEVC
clip (10 s) of the same walk. Runs `orvana-cli reframe` on each, on two
cores (taskset -c 0,1), and prints the analysis time as a share of the
clip's length (the 4K clip also from the preview's copy, made first as the
window makes it in the background, which is what the search reads once it
exists); then reads the path from `orvana-cli inspect` and checks, on
every output frame of the vertical crop, whether the face is in the middle
third, how far the crop moves while the face stands still, and how many
frames the crop takes to jump at the shot change.

Targets: analysis in at most 0.3x the length (1080p30) and 0.6x (4K60
HEVC); the face in the middle third in at least 95 % of frames; at most
1 pixel of movement per frame while the face stands still; the jump at the
shot change within one frame.

Usage: bench/reframe.py [BUILD_DIR]   (default: build)
"""
import json, os, shutil, subprocess, sys, time

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
build = sys.argv[1] if len(sys.argv) > 1 else "build"
cli = os.path.join(build, "src/cli/orvana-cli")
work = os.path.join(build, "bench-reframe")
os.makedirs(work, exist_ok=True)

# The walk, in the 1920-wide clip: the head picture (390 wide) has its face
# centre 0.40 of its width from its left edge.
HEAD_W, FACE_AT = 390, 0.40
def head_left(t):
    if t < 5: return 320 - 195
    if t < 25: return 320 - 195 + 1280 * (t - 5) / 20
    if t < 30: return 1600 - 195
    if t < 50: return 1600 - 195 - 1280 * (t - 30) / 20
    return 320 - 195
SHOT = 55.0           # the shot change; after it the head stands at 1400
def face_x(t):        # fraction of the width
    left = head_left(t) if t < SHOT else 1400
    return (left + FACE_AT * HEAD_W) / 1920

XEXPR = ("if(lt(t,5),125,if(lt(t,25),125+1280*(t-5)/20,if(lt(t,30),1405,"
         "if(lt(t,50),1405-1280*(t-30)/20,if(lt(t,55),125,1400)))))")

def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)

def clip(name, size, rate, seconds, codec):
    path = os.path.join(work, name)
    if os.path.exists(path): return path
    graph = (f"color=c=0x607080:s=1920x1080:r={rate}:d={seconds},"
             f"drawbox=c=0xa08050:t=fill:enable='gte(t,{SHOT})'[bg];"
             f"movie={PHOTO},crop=260:300:120:0,scale=390:450[f];"
             f"[bg][f]overlay=x='{XEXPR}':y=300,scale={size}")
    ffmpeg("-f", "lavfi", "-i", graph, "-f", "lavfi", "-i", f"sine=d={seconds}",
           "-c:v", codec, "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path)
    return path

def project(video):
    lib = os.path.join(work, "library")
    shutil.rmtree(lib, ignore_errors=True)
    folder = subprocess.run([cli, "new", video, "--library", lib], check=True,
                            capture_output=True, text=True).stdout.strip()
    p = os.path.join(folder, "project.json")
    j = json.load(open(p)); j["fill"] = "fill"; j["aspect"] = "vertical"
    json.dump(j, open(p, "w"))
    return folder, lib

# The preview's copies go here, not into the user's cache.
os.environ["XDG_CACHE_HOME"] = os.path.abspath(os.path.join(work, "cache"))

def analyse(video, seconds, copy=False):
    """The search's time; with `copy`, the preview's copy is made first (as
    the window does in the background) and the search reads it. Returns the
    search's time, the copy's time, and the path found."""
    folder, lib = project(video)
    made = 0.0
    if copy:
        start = time.monotonic()
        subprocess.run(["taskset", "-c", "0,1", cli, "preview-media", folder, "--library", lib], check=True,
                       capture_output=True)
        made = time.monotonic() - start
    start = time.monotonic()
    subprocess.run(["taskset", "-c", "0,1", cli, "reframe", folder, "--library", lib], check=True,
                   capture_output=True)
    took = time.monotonic() - start
    path = json.loads(subprocess.run([cli, "inspect", folder], check=True, capture_output=True,
                                     text=True).stdout)["camera"]
    return took, made, path

def centre_at(path, t):   # as Camera::centreAt
    for s in path["shots"]:
        if s["start"] <= t < s["end"] or (s is path["shots"][-1] and t <= s["end"]):
            if "manual" in s: return s["manual"]
            c = s["centres"]
            if not c: return 0.5
            x = max(0.0, (t - s["start"]) / s["step"]); i = int(x)
            if i + 1 >= len(c): return c[-1]
            return c[i] + (c[i + 1] - c[i]) * (x - i)
    return 0.5

def track(path, seconds, rate=30):
    view = (9 / 16) / (16 / 9)          # the vertical crop's share of the width
    px = 1 / (1920 * 1920 / 1080)       # one output pixel at 1080x1920, as a share of the width
    inside = frames = 0
    still_moves = []
    crops = []
    for n in range(int(seconds * rate)):
        t = n / rate
        c = min(max(centre_at(path, t), view / 2), 1 - view / 2)
        crops.append(c)
        across = (face_x(t) - (c - view / 2)) / view
        frames += 1
        inside += 1 / 3 <= across <= 2 / 3
    # Still: the last 3 s of each still stretch (the first gives the crop time to settle).
    for a, b in [(2, 5), (27, 30), (52, 55), (57, 60)]:
        if b > seconds: break
        for n in range(a * rate, b * rate - 1):
            still_moves.append(abs(crops[n + 1] - crops[n]) / px)
    k = int(SHOT * rate)
    jump_frames = sum(1 for n in range(k - 3, k + 3) if n + 1 < len(crops) and abs(crops[n + 1] - crops[n]) / px > 20)
    return inside / frames, max(still_moves, default=0), jump_frames

def main():
    if not os.path.exists(PHOTO): sys.exit("needs python3-skimage (its data has the face photo)")
    hd = clip("walk-1080p30.mp4", "1920x1080", 30, 60, "libx264")
    took, _, path = analyse(hd, 60)
    share, still, jumps = track(path, 60)
    print(f"1080p30, 60 s: analysis {took:.1f} s = {took / 60:.2f}x the length (target <= 0.30)")
    print(f"  face in the middle third of the vertical crop: {100 * share:.1f} % of frames (target >= 95 %)")
    print(f"  largest move per frame while the face stands still: {still:.2f} px (target <= 1)")
    print(f"  frames the crop takes to jump at the shot change: {jumps} (target 1)")
    print(f"  shots: {[(round(s['start'], 2), round(s['end'], 2)) for s in path['shots']]}")
    uhd = clip("walk-2160p60-hevc.mp4", "3840x2160", 60, 10, "libx265")
    took, _, _ = analyse(uhd, 10)
    print(f"4K60 HEVC, 10 s: analysis of the video itself {took:.1f} s = {took / 10:.2f}x the length")
    took, made, path = analyse(uhd, 10, copy=True)
    share, _, _ = track(path, 10)
    print(f"  from the preview's copy, as the window and reframe do once it exists: {took:.1f} s = "
          f"{took / 10:.2f}x the length (target <= 0.60); the copy took {made:.1f} s; "
          f"face in the middle third {100 * share:.1f} % of frames")

main()
