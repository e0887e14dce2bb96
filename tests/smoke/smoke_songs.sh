#!/usr/bin/env bash
# The real game and a real web server: the game is pointed at a song server on
# the loopback address, KOV's Song is chosen through the one-player table's
# menus, and the server must be asked for the dealer's song. The game says
# nothing on its error stream through all of it, and Exit ends it promptly
# while the song is in the synth's hands. A malformed server is refused
# before any window, with exit status 2.
#
#   smoke_songs.sh BINARY SONGS_FOLDER
set -euo pipefail
bin=$1
songs=$2

. "$(dirname "$0")/../../scripts/xserver.sh"
app=
at_exit 'kill $app'

fail() {
    echo "smoke: $*"
    for log in requests game.err; do
        [ -s "$work/$log" ] && { echo "--- $log"; cat "$work/$log"; }
    done
    game_showed "$app"
    exit 1
}

# Qt's note about a missing XDG_RUNTIME_DIR comes from the test machine's
# environment, not from the game: it is the only line let through.
game_errors() {
    grep -v "^QStandardPaths: XDG_RUNTIME_DIR not set" "$1" || true
}

xserver_start || fail "no X server"

# A malformed server: refused on the error stream with one line that names the
# option, exit status 2, and no window, not even where there is no display to
# open one on.
for where in "" "no display"; do
    status=0
    if [ -z "$where" ]; then
        timeout 10 "$bin" --dealer-song-server ftp://127.0.0.1 >"$work/out" 2>"$work/err" || status=$?
    else
        env -u DISPLAY timeout 10 "$bin" --dealer-song-server ftp://127.0.0.1 >"$work/out" 2>"$work/err" || status=$?
    fi
    [ "$status" = 2 ] || fail "a malformed server ended with status $status ${where:+($where)}"
    [ "$(game_errors "$work/err" | wc -l)" = 1 ] || fail "a malformed server did not give one line: $(cat "$work/err")"
    grep -q -- "--dealer-song-server" "$work/err" || fail "the refusal does not name the option: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "a malformed server printed on stdout"
done
[ -z "$(xdotool search --name "KOV's 21!" 2>/dev/null)" ] || fail "a malformed server opened a window"

# The song server: Python's own, serving the songs folder on a port the system
# picks, its request log kept.
songs_serve "$songs" "$work/requests" || fail "the song server did not start"
port=$song_port

# Waits until the file holds the text (fixed string), within the seconds given.
wait_for() {
    local file=$1 text=$2 deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        grep -qF -- "$text" "$file" && return 0
        sleep 0.1
    done
    return 1
}

"$bin" --dealer-song-server "http://127.0.0.1:$port" >/dev/null 2>"$work/game.err" &
app=$!

# From the splash to the one-player table (714 pixels wide).
splash=$(visible_window 312 --name "KOV's 21!") || fail "the splash window did not come up"
table=$(leave_splash "$splash") || fail "the one-player window did not come up"

# Options (Alt+O), then right along the menu bar past Help and Themes to
# MIDI Songs, whose first command is KOV's Song.
keys "$table" alt+o:1 Right:1 Right:1 Right:1 Return:0 || fail "the MIDI Songs menu did not work"
wait_for "$work/requests" '"GET /dadeded/song1.mid HTTP/1.1" 200' 15 \
    || fail "the song server was not asked for /dadeded/song1.mid"
[ "$(grep -c '"GET ' "$work/requests")" = 1 ] || fail "the game asked for more than the one song"

# The song in the synth's hands: the engine has loaded its module (whether
# or not a sound card then takes the song).
synth_loaded() { grep -q kovs21-synth "/proc/$app/maps" 2>/dev/null; }
deadline=$((SECONDS + 20))
until synth_loaded || [ $SECONDS -ge $deadline ]; do sleep 0.05; done
synth_loaded || fail "the game fetched the song but never loaded its synth"
kill -0 "$app" 2>/dev/null || fail "the game ended by itself"

# File, Exit (the command below Mini-Game): the game ends at once, the song with it.
keys "$table" alt+f:1 Down Return || fail "the File menu did not open"
ms() { echo $(($(date +%s%N) / 1000000)); }
pressed=$(ms)
while kill -0 "$app" 2>/dev/null && [ $(($(ms) - pressed)) -lt 2000 ]; do
    sleep 0.02
done
kill -0 "$app" 2>/dev/null && fail "Exit did not end the game within two seconds"
echo "smoke: the game ended $(($(ms) - pressed)) ms after Exit"
status=0
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "the game ended with status $status"
[ -z "$(game_errors "$work/game.err")" ] || fail "the game printed on its error stream"
echo "smoke: KOV's Song fetched from the server, nothing on stderr, Exit prompt, a malformed server refused"
