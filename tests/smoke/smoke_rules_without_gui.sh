#!/usr/bin/env bash
# The rules are built and tested without a GUI: no test of the rules links a
# GUI library (Qt Gui, Qt Widgets, X11, GL), directly or through another.
#
#   smoke_rules_without_gui.sh TEST_BINARY...
set -euo pipefail
for binary in "$@"; do
    gui=$(ldd "$binary" | awk '{ print $1 }' | grep -E '^lib(Qt6(Gui|Widgets|OpenGL)|X11|xcb|EGL|GL)[.-]' || true)
    [ -z "$gui" ] || { echo "smoke: ${binary##*/} needs $(echo $gui)"; exit 1; }
    echo "smoke: ${binary##*/}: no GUI library"
done
