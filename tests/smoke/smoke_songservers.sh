#!/usr/bin/env bash
# The configure step against the built-in song servers: a server the game
# would refuse stops it, with a message that names the setting and the
# server; a good one passes. Each in a scratch build folder of its own.
#
#   smoke_songservers.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

n=0
configure() {
    n=$((n + 1))
    cmake -S "$source_dir" -B "$work/build$n" -G Ninja "$@" >"$work/out" 2>&1
}

for case in KOV_DEALER_SONG_SERVER=http://songs:0 KOV_BAND_SONG_SERVER=http://songs:99999 \
    KOV_DEALER_SONG_SERVER=http://songs:123456 KOV_BAND_SONG_SERVER=http://user@songs; do
    variable=${case%%=*}
    server=${case#*=}
    if configure "-D$case"; then
        echo "smoke: $variable=$server passed the configure step"
        exit 1
    fi
    # CMake wraps its messages: the words are read as one line.
    tr -s ' \n' ' ' <"$work/out" | grep -qF "$variable: '$server' is not http://host or http://host:port" || {
        echo "smoke: $variable=$server was refused without saying why:"
        cat "$work/out"
        exit 1
    }
    echo "smoke: $variable=$server refused at configure time"
done

configure -DKOV_DEALER_SONG_SERVER=http://songs:65535 -DKOV_BAND_SONG_SERVER=http://[::1]:8000 || {
    echo "smoke: good servers did not pass the configure step:"
    cat "$work/out"
    exit 1
}
echo "smoke: good servers pass the configure step"
