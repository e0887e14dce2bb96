#!/usr/bin/env bash
# Ctrl-C on `make soak` ends the three games it plays side by side, not only
# the script: the games stand in here as programs that would run for a minute.
#
#   smoke_soak.sh SOAK_SCRIPT
set -euo pipefail
soak=$1
work=$(mktemp -d)
trap 'pkill -f "^$work/game" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "smoke: $*"; exit 1; }

for game in twentyone/tst_oneplayerplay twoplayers/tst_twoplayerplay slots/tst_slotsplay; do
    mkdir -p "$work/build/tests/$(dirname "$game")"
    printf '#!/bin/bash\necho started >>"%s/started"\nexec -a "%s/game" sleep 60\n' "$work" "$work" \
        >"$work/build/tests/$game"
    chmod +x "$work/build/tests/$game"
done

# With job control each soak runs in a process group of its own, with Ctrl-C
# not ignored as it would be in a plain background job.
set -m
started() { cat "$work/started" 2>/dev/null | wc -l; }
games_left() { pgrep -f "^$work/game" | wc -l || true; }

# How the soak is stopped: Ctrl-C at a terminal (the whole process group), or
# an interrupt or a termination sent to the script alone, as make passes one on.
for how in "INT group" "INT script" "TERM script"; do
    read -r signal target <<<"$how"
    rm -f "$work/started"
    "$soak" "$work/build" 1 60 >/dev/null 2>&1 &
    script=$!
    for _ in $(seq 100); do
        [ "$(started)" = 3 ] && break
        sleep 0.05
    done
    [ "$(started)" = 3 ] || fail "the three games did not start"
    if [ "$target" = group ]; then kill "-$signal" -- "-$script"; else kill "-$signal" "$script"; fi
    for _ in $(seq 100); do
        [ "$(games_left)" = 0 ] && break
        sleep 0.05
    done
    left=$(games_left)
    [ "$left" = 0 ] || fail "SIG$signal to the $target: $left of the three games still play"
    wait "$script" 2>/dev/null || true
done
echo "smoke: every way of stopping the soak ended its three games"
