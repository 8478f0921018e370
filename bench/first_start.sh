#!/usr/bin/env bash
# The build part of ./scripts/run on a fresh machine: the checked-out commit
# (or REV) exported to a temporary folder, configured into an empty build
# folder without ccache, and built on two cores (taskset -c CORES, default
# 0,1; CMAKE_BUILD_PARALLEL_LEVEL=2). Prints the wall time and the number of
# build steps Ninja ran. `bench/first_start.sh all` builds everything
# instead, as ./scripts/build without targets does (what ./scripts/run
# built before it named its targets).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-run}
rev=${REV:-HEAD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git archive "$rev" | tar -x -C "$work"
cd "$work"
targets="orvana orvana-speech-worker"
[ "$what" = all ] && targets=""
start=$(date +%s.%N)
CMAKE_BUILD_PARALLEL_LEVEL=2 BUILD_DIR=build ORVANA_TARGETS="$targets" \
  taskset -c "${CORES:-0,1}" ./scripts/build >"$work/build.log" 2>&1 || { tail -20 "$work/build.log"; exit 1; }
end=$(date +%s.%N)
steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$work/build.log" || true)
printf '%s at %s: %.1f s, %s build steps\n' "$what" "$(git -C "$OLDPWD" rev-parse --short "$rev")" \
  "$(echo "$end - $start" | bc)" "$steps"
