#!/usr/bin/env bash
# Draws every picture afresh, at 1x and at 2x, with the desktop icons, and
# compares the files byte for byte with those under assets/ that the program
# binds in and installs: the drawing is the same on every run, and what is
# bound in is what the generator draws.
set -euo pipefail
generator=$1
assets=$2

drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
QT_QPA_PLATFORM=offscreen "$generator" "$drawn"

fail() { echo "smoke: $*"; exit 1; }
# Each folder's PNG files, by their paths under it.
pictures() { (cd "$1" && find . -name '*.png' | sort); }

count=0
for name in $(pictures "$drawn"); do
    [ -f "$assets/$name" ] || fail "$name is drawn but not under assets/"
    cmp -s "$drawn/$name" "$assets/$name" || fail "$name differs from the one under assets/ (run make assets)"
    count=$((count + 1))
done
for name in $(pictures "$assets"); do
    [ -f "$drawn/$name" ] || fail "$name is under assets/ but no longer drawn"
done
# The twenty pictures, each at 1x and at 2x, beside the desktop icons.
pairs=$(find "$drawn" -maxdepth 1 -name '*.png' | wc -l)
[ "$pairs" -eq 40 ] || fail "$pairs pictures drawn, not 40"
echo "smoke: $count files drawn as under assets/"
