#!/usr/bin/env bash
# Makes docs/buttons.png: the editor's screen on the example scheme with every button numbered
# and named in English beside it. Needs a build (build/bin/kelmo) and ImageMagick.
# Usage: docs/buttons.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp examples/demo.pin examples/demo.lin examples/demo.det "$tmp/"
printf 'wait 300\nmove 600 330\nwait 300\nshot screen.png\nquit\n' >"$tmp/script.txt"
(cd "$tmp" && XDG_CONFIG_HOME="$tmp/config" KELMO_HOST=headless KELMO_SCRIPT=script.txt KELMO_CLOCK="2026-01-05 12:00:00" \
  "$OLDPWD/$build/bin/kelmo" demo >/dev/null)

# number, where its mark goes (x y on the 1024 x 768 screen), name
marks=(
  "1|21 150|Scroll left (left button 2.5 mm, right 12.5 mm)"
  "2|892 150|Scroll right"
  "3|300 21|Scroll up"
  "4|300 636|Scroll down"
  "5|925 20|Mir: mirror all pads"
  "6|1017 60|Exit (quits without saving)"
  "7|1017 90|Save"
  "8|1017 120|Print (writes the job lp.prn)"
  "9|1017 150|Zoom (left: in, right: out)"
  "10|1017 180|Details: detail filling on / off"
  "11|1017 210|Grid 2.5 mm"
  "12|1017 240|Grid 1.25 mm"
  "13|1017 275|Detail list back"
  "14|963 460|Detail buttons (left: select, right: comment)"
  "15|1017 652|Detail list forward"
  "16|95 686|Through pad (kind 1)"
  "17|185 686|Side 0 pad; right: show / hide side 0"
  "18|306 686|Large through pad, pin 1 (kind 6)"
  "19|125 713|Through pad, pin 1 (kind 3)"
  "20|215 713|Side 1 pad; right: show / hide side 1"
  "21|306 713|Large through pad (kind 5)"
  "22|456 330|Work area: pads and tracks"
  "23|340 665|Message strip"
  "24|290 737|Cursor position and board size"
  "25|1017 33|Memory in use"
  "26|700 700|Key lamps: Shift, Ctrl, Alt and the locks"
)
draw=()
legend=()
y=40
for m in "${marks[@]}"; do
  IFS='|' read -r n xy name <<<"$m"
  read -r x yy <<<"$xy"
  draw+=(-fill '#ffd000' -stroke black -strokewidth 1 -draw "circle $x,$yy $((x + 7)),$yy"
         -fill black -stroke none -pointsize 9 -annotate "+$((x - (${#n} * 3)))+$((yy + 3))" "$n")
  legend+=(-fill white -pointsize 15 -annotate "+1040+$y" "$n  $name")
  y=$((y + 27))
done
convert "$tmp/screen.png" -background '#202020' -extent 1440x768 -font DejaVu-Sans-Bold \
  "${draw[@]}" -font DejaVu-Sans "${legend[@]}" docs/buttons.png
echo "docs/buttons.png"
