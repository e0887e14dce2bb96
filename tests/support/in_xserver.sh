#!/usr/bin/env bash
# Runs a test program in a private X server of its own (Xvfb), gone when the
# program ends: for the tests that need X11 itself, not Qt's offscreen screen.
#
#   in_xserver.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
. "$(dirname "$0")/../../scripts/xserver.sh"
xserver_start || { echo "in_xserver.sh: no X server"; exit 1; }
"$@"
