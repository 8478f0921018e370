#!/usr/bin/env bash
# The font list with 2 000 font families installed: makes them in a
# temporary fontconfig setup (links to one small font, each renamed to
# "Bench Family NNNN" by a scan rule while fontconfig builds its cache),
# then runs `inspector_bench fonts` with only the system's fonts and those,
# and prints how long the catalogue and the "More fonts…" list take
# (target: the list shown within 200 ms).
# Usage: bench/font_list.sh [COUNT]   (default 2000; needs a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
font=$(fc-match -f '%{file}' 'Noto Sans Hebrew:style=Bold')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fonts" "$work/cache"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  # First, so the cache of the made fonts is written here and nowhere else.
  echo "  <cachedir>$work/cache</cachedir>"
  echo '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
  echo "  <dir>$work/fonts</dir>"
} >"$work/base.conf"
cp "$work/base.conf" "$work/scan.conf"
for i in $(seq -w 1 "$count"); do
  ln -s "$font" "$work/fonts/bench-$i.ttf"
  printf '  <match target="scan"><test name="file"><string>%s</string></test><edit name="family" mode="assign" binding="same"><string>Bench Family %s</string></edit></match>\n' \
    "$work/fonts/bench-$i.ttf" "$i" >>"$work/scan.conf"
done
echo '</fontconfig>' >>"$work/scan.conf"
echo '</fontconfig>' >>"$work/base.conf"
FONTCONFIG_FILE="$work/scan.conf" fc-cache -f "$work/fonts" >/dev/null
echo "families installed: $(FONTCONFIG_FILE="$work/base.conf" fc-list : family | sort -u | wc -l)"
FONTCONFIG_FILE="$work/base.conf" build/bench/inspector_bench fonts
