#!/usr/bin/env bash
# Makes docs/legend.png: the legend of the editor's help page (F1) in English, as the program
# draws it. Needs a build (build/bin/kelmo) and ImageMagick.
# Usage: docs/legend.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp examples/demo.pin examples/demo.lin examples/demo.det "$tmp/"
printf 'wait 300\nmove 1000 700\nwait 100\nkey F1\nwait 300\nshot help.png\nquit\n' >"$tmp/script.txt"
(cd "$tmp" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 KELMO_HOST=headless \
  KELMO_SCRIPT=script.txt KELMO_CLOCK="2026-01-05 12:00:00" "$OLDPWD/$build/bin/kelmo" demo >/dev/null)
# The legend: below the two columns of buttons and keys, inside the page's frame.
convert "$tmp/help.png" -crop 986x220+19+459 +repage docs/legend.png
echo "docs/legend.png"
