#!/usr/bin/env bash
# The real game against a dealer-song server that misbehaves on purpose
# (hostile_song_server.py), one run per way: songs that cost too much or hang
# a synth's reader (made by tests/sound/hostilesongs.py), and servers that lie,
# drip, flood or answer with garbage. In each run KOV's Song is chosen from
# the menu and, while the server does its worst:
#   - the game stays responsive: a theme chosen with the keyboard shows at once;
#   - its memory stays under the bound (peak RSS, KOV_HOSTILE_RSS_MIB);
#   - the title label shows "KOV's Song" exactly as with a good server;
#   - after Stop Music a band song from a good server is heard, and the slot
#     machine's beep too (the sound goes to a file through ALSA), checked for
#     the songs that hung or held the synth before: the chunk loop and the
#     program-change storms;
#   - nothing is printed on its error stream;
#   - File, Exit ends it within KOV_EXIT_LIMIT_MS (1 s when run by hand;
#     CTest allows 5 s, a hang guard shorter than the servers' holds).
#
#   smoke_hostile.sh BINARY HOSTILE_SONGS_SCRIPT [MODE...]
set -euo pipefail
bin=$1
make_songs=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rss_limit_mib=${KOV_HOSTILE_RSS_MIB:-100}
exit_limit_ms=${KOV_EXIT_LIMIT_MS:-1000}
. "$here/../../scripts/xserver.sh"
xserver_start || { echo "smoke: no X server"; exit 1; }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}symbolize=0

app=
server=
at_exit 'kill $app $server'

fail() {
    echo "smoke: $*"
    [ -s "$work/game.err" ] && sed 's/^/  game: /' "$work/game.err" | head -40
    game_showed "$app"
    exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The songs, and a good band-song server with one band song on it.
mkdir -p "$work/songs" "$work/band/zeppelin/sound" "$work/home"
python3 "$make_songs" "$work/songs" || fail "the hostile songs were not made"
cp "$here/../../songs/dadeded/song1.mid" "$work/songs/song1.mid"
cp "$work/songs/gmband.mid" "$work/band/zeppelin/sound/how_many.mid"
songs_serve "$work/band" "$work/band.requests" || fail "the band-song server did not start"
band_port=$song_port

# No sound server; ALSA's default device writes what it is given to a file,
# as fast as the synth makes it.
printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' "$work/sound.raw" \
    >"$work/home/.asoundrc"

# Qt's note about a missing XDG_RUNTIME_DIR comes from the test machine's
# environment, not from the game; nor is the game's one line about a missing
# module a fault here.
game_errors() {
    grep -v -e "^QStandardPaths: XDG_RUNTIME_DIR not set" -e "^kovs21: no music or beeps: " "$1" || true
}

# ALSA's file device writes its file anew each time the game opens its sound
# output, which it does for each song and for a beep after silence: the file
# is removed before the command, and what comes must be more than silence.
sound_heard() {
    local deadline=$((SECONDS + $1))
    while [ $SECONDS -lt $deadline ]; do
        [ -f "$work/sound.raw" ] && [ "$(tr -d '\0' <"$work/sound.raw" | head -c 2000 | wc -c)" -gt 1000 ] && return 0
        sleep 0.2
    done
    return 1
}

# Whether the game has its sound output open: ALSA's file device keeps the
# file open from the moment the output opens until it closes.
sound_open() { ls -l "/proc/$app/fd" 2>/dev/null | grep -q "$work/sound.raw"; }
sound_closed() {
    local deadline=$((SECONDS + $1))
    while sound_open; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# A pixel of a window, as "r,g,b".
pixel() {
    import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# The title label (lblsong: 8, 448, 673 x 33 pixels of the client area) as a checksum.
title_label() {
    local height
    height=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p')
    import -window "$1" -crop "673x33+8+$((448 + height - 548))" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

start_server() {
    local mode=$1
    : >"$work/requests"
    # The last server's port must not pass for this one's: the redirection
    # empties the file only once the background shell gets to it.
    rm -f "$work/port"
    python3 "$here/hostile_song_server.py" "$mode" "$work/songs" "$work/requests" >"$work/port" 2>"$work/server.err" &
    server=$!
    for _ in $(seq 200); do
        grep -qx '[0-9][0-9]*' "$work/port" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "$mode: the hostile server did not start"
}

# One run: the game against the server in MODE. With `sound`, songs and beeps
# are checked after Stop Music.
run() {
    local mode=$1 checks=${2:-} table slots splash height t0 took rss
    start_server "$mode"
    HOME=$work/home PULSE_SERVER=unix:$work/no-sound-server \
        "$bin" --dealer-song-server "http://127.0.0.1:$(head -1 "$work/port")" \
        --band-song-server "http://127.0.0.1:$band_port" >/dev/null 2>"$work/game.err" &
    app=$!
    splash=$(visible_window 312 --name "KOV's 21!") || fail "$mode: the splash did not come up"
    table=$(leave_splash "$splash") || fail "$mode: the table did not come up"

    # KOV's Song (MIDI Songs, the third menu after Options).
    local untitled
    untitled=$(title_label "$table")
    keys "$table" alt+o:1 Right:1 Right:1 Right:1 Return:0 || fail "$mode: the MIDI Songs menu did not work"
    local deadline=$((SECONDS + 20))
    until [ -s "$work/requests" ]; do
        [ $SECONDS -lt $deadline ] || fail "$mode: the server was never asked for the song"
        sleep 0.05
    done
    # The title shows as the song is chosen: as with the good server, which
    # the first run plays, whatever this server does.
    deadline=$((SECONDS + 20))
    until title=$(title_label "$table") && [ "$title" != "$untitled" ] && [ "$title" = "${good_title:-$title}" ]; do
        [ $SECONDS -lt $deadline ] || fail "$mode: the title label does not show KOV's Song as with a good server"
        sleep 0.1
    done
    good_title=$title
    # The server does its worst for a while: time the server takes, not a
    # state of the game that could be waited for.
    sleep "${KOV_HOSTILE_WAIT:-2}"
    kill -0 "$app" 2>/dev/null || fail "$mode: the game ended by itself"

    # Themes, Red & Black: the table turns red at once.
    height=$(xdotool getwindowgeometry --shell "$table" | sed -n 's/^HEIGHT=//p')
    keys "$table" alt+o:1 Right:1 Right:1 Down:1 || fail "$mode: the Themes menu did not open"
    t0=$(now_ms)
    xdotool key Return
    while [ "$(pixel "$table" 700 $((height - 10)))" != "255,0,0" ]; do
        [ $(($(now_ms) - t0)) -lt 3000 ] || fail "$mode: the table did not turn red within 3 s of the theme command"
        sleep 0.05
    done
    took=$(($(now_ms) - t0))

    if [ "$checks" = sound ]; then
        # Stop Music (the last of MIDI Songs), then a band song from the good server.
        keys "$table" alt+o:1 Right:1 Right:1 Right:1 Up:1 Return:0 || fail "$mode: Stop Music was not chosen"
        sound_closed 20 || fail "$mode: the sound output stayed open after Stop Music"
        rm -f "$work/sound.raw"
        keys "$table" alt+o:1 Right:1 Right:1 Right:1 Down:1 Return:0 || fail "$mode: the band song was not chosen"
        sound_heard 15 || fail "$mode: no band song was heard after Stop Music"
        keys "$table" alt+o:1 Right:1 Right:1 Right:1 Up:1 Return:0 || fail "$mode: Stop Music was not chosen"
        sound_closed 20 || fail "$mode: the sound output stayed open after Stop Music"
        # Lucky Slots: Start, Spin; the reels beep as they stop.
        keys "$table" alt+f:1 Return:2 Return:0 || fail "$mode: File, Mini-Game, Lucky Slots was not chosen"
        slots=$(visible_window 648 --name "KOV's") || fail "$mode: the slot window did not come up"
        rm -f "$work/sound.raw"
        keys "$slots" Return || fail "$mode: the slot machine did not take the keyboard"
        spin_is "$slots" on || fail "$mode: Start did not make Spin ready"
        keys "$slots" alt+s || fail "$mode: the slot machine did not take the keyboard"
        sound_heard 10 || fail "$mode: no beep was heard after Stop Music"
        reels_stopped "$slots" || fail "$mode: the reels did not stop"
        table=$slots
    fi

    rss=$(awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$app/status")
    [ "$rss" -le "$rss_limit_mib" ] || fail "$mode: the game's memory peaked at $rss MiB (more than $rss_limit_mib MiB)"

    # File, Exit (the last entry of File). A spin that ends on a match brings
    # up a message, which takes the keys when it comes first: OK it, try again.
    t0=
    for _ in 1 2 3; do
        close_messages || true
        keys "$table" alt+f:1 Up:1 || continue
        message_box >/dev/null && continue
        t0=$(now_ms)
        xdotool key Return
        break
    done
    [ -n "$t0" ] || fail "$mode: messages kept File, Exit out of reach"
    while kill -0 "$app" 2>/dev/null && [ $(($(now_ms) - t0)) -lt 10000 ]; do sleep 0.01; done
    kill -0 "$app" 2>/dev/null && fail "$mode: the game still runs 10 s after Exit"
    local exited=$(($(now_ms) - t0)) status=0
    wait "$app" || status=$?
    app=
    [ $status = 0 ] || fail "$mode: the game ended with status $status"
    [ $exited -le "$exit_limit_ms" ] || fail "$mode: the game ended $exited ms after Exit (more than $exit_limit_ms ms)"
    [ -z "$(game_errors "$work/game.err")" ] || fail "$mode: the game printed on its error stream"
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
    echo "smoke: $mode: theme shown in $took ms, peak RSS $rss MiB, ended $exited ms after Exit${checks:+, songs and beeps after Stop Music}"
}

modes=("$@")
if [ ${#modes[@]} = 0 ]; then
    modes=(song:chunkloop.mid song:programstorm.mid song:programstorm4m.mid song:dense4m.mid song:silence142y.mid
           drip chunked lying_length cut oversize redirect_loop redirect_file redirect_ftp gzip_bomb garbage
           endless_headers endless_status)
fi
# First a good server: the title label as it must look.
run song:song1.mid sound
for mode in "${modes[@]}"; do
    case "$mode" in
    song:chunkloop.mid | song:programstorm*) run "$mode" sound ;;
    *) run "$mode" ;;
    esac
done
echo "smoke: the game held against every hostile server"
