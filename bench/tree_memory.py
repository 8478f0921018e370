#!/usr/bin/env python3
"""Runs a command and measures the memory of it and every process it starts.

The recogniser decodes in worker processes that share the model's pages,
so neither the command's own peak (what /usr/bin/time reports) nor the sum
of every process's resident size says what the machine gives it. This
samples the whole process tree every 0.2 s and keeps the peak of the summed
proportional set size (PSS: each shared page divided among its sharers)
beside the peak of the summed resident size, and the wall time.

Usage: bench/tree_memory.py [--stderr FILE] -- COMMAND ARGS...
Prints one line: "wall S s, peak pss M MB, peak rss M MB, exit N".
"""
import argparse
import os
import subprocess
import sys
import time


def children():
    """parent pid -> child pids, from /proc."""
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            kids.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            pass
    return kids


def tree(root):
    kids, out, todo = children(), [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def memory(pid):
    """(pss, rss) in kB, 0 for a process that is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            values = dict(line.split(":", 1) for line in f if ":" in line)
        return int(values["Pss"].split()[0]), int(values["Rss"].split()[0])
    except (OSError, KeyError, ValueError):
        return 0, 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stderr")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    command = a.command[1:] if a.command and a.command[0] == "--" else a.command
    err = open(a.stderr, "w") if a.stderr else subprocess.DEVNULL
    began = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err)
    peak_pss = peak_rss = 0
    while proc.poll() is None:
        pss = rss = 0
        for p in tree(proc.pid):
            m = memory(p)
            pss, rss = pss + m[0], rss + m[1]
        peak_pss, peak_rss = max(peak_pss, pss), max(peak_rss, rss)
        time.sleep(0.2)
    wall = time.monotonic() - began
    print(f"wall {wall:.1f} s, peak pss {peak_pss / 1024:.0f} MB, peak rss {peak_rss / 1024:.0f} MB, exit {proc.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
