#!/usr/bin/env bash
# Draws every picture afresh, at 1x and at 2x, and compares the files byte for
# byte with those under assets/ that the program binds in: the drawing is the
# same on every run, and what is bound in is what the generator draws.
set -euo pipefail
generator=$1
assets=$2

drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
QT_QPA_PLATFORM=offscreen "$generator" "$drawn"

fail() { echo "smoke: $*"; exit 1; }
count=0
for file in "$drawn"/*.png; do
    name=$(basename "$file")
    [ -f "$assets/$name" ] || fail "$name is drawn but not under assets/"
    cmp -s "$file" "$assets/$name" || fail "$name differs from the one under assets/ (run make assets)"
    count=$((count + 1))
done
for file in "$assets"/*.png; do
    [ -f "$drawn/$(basename "$file")" ] || fail "$(basename "$file") is under assets/ but no longer drawn"
done
# The twenty pictures, each at 1x and at 2x.
[ "$count" -eq 40 ] || fail "$count pictures drawn, not 40"
echo "smoke: $count pictures drawn as bound in"
