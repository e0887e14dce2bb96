#!/usr/bin/env bash
# Chooses File, Exit in the real game, in a private X server, in the states
# where something is under way: at the idle table, while the dealer draws,
# while the reels spin, right after a message, while a song is still loading
# (from a server that trickles it and from one that never answers), and while
# the sound engine loads its synth module for a song just fetched. Each time
# the program must end within KOV_EXIT_LIMIT_MS of Exit (1 s when run by
# hand; CTest allows 5 s, a hang guard shorter than the song servers' holds),
# cleanly, and a sanitizer build must report nothing.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
limit_ms=${KOV_EXIT_LIMIT_MS:-1000}
. "$here/../../scripts/xserver.sh"
xserver_start || { echo "smoke: no X server"; exit 1; }
# In a sanitizer build the leak check runs as the program ends. Its
# suppressions name libraries, so it needs no symbol lookup, which alone would
# take longer than the second that Exit is allowed.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}symbolize=0

app=
servers=()
at_exit 'kill $app "${servers[@]}"'

fail() {
    echo "smoke: $*"
    [ -f "$work/app.log" ] && sed 's/^/  game: /' "$work/app.log" | head -60
    game_showed "$app"
    exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The id of a visible window of the game of that width, within the wait.
window_of_width() { visible_window "$1" --name "KOV's"; }

# Clicks a point of a window's client area (below its menu bar), in pixels.
click_client() {
    local id=$1 x=$2 y=$3 client_height=$4
    local height
    height=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^HEIGHT=//p')
    xdotool mousemove --window "$id" "$x" $((y + height - client_height)) click 1
}


# Starts the game and hands the splash over to the one-player table.
start_game() {
    "$bin" "$@" >"$work/app.log" 2>&1 &
    app=$!
    splash=$(window_of_width 312) || fail "the splash did not come up"
    table=$(leave_splash "$splash") || fail "the table did not come up"
}

# File, Exit on the window (Exit is the last entry of File), then waits for
# the program to end.
exit_from() {
    local id=$1 state=$2 t0=
    for _ in 1 2 3; do
        close_messages || true
        # A message that a timer opened meanwhile takes the keys, and no menu
        # opens: OK it, try again.
        keys "$id" alt+f:1 Up || continue
        message_box >/dev/null && continue
        t0=$(now_ms)
        xdotool key Return
        break
    done
    [ -n "$t0" ] || fail "$state: messages kept the Exit command out of reach"
    local deadline=$((t0 + 10000))
    while kill -0 "$app" 2>/dev/null && [ "$(now_ms)" -lt $deadline ]; do sleep 0.01; done
    local took=$(($(now_ms) - t0))
    kill -0 "$app" 2>/dev/null && fail "$state: the program still runs 10 s after Exit"
    local rc=0
    wait "$app" || rc=$?
    app=
    [ $rc -eq 0 ] || fail "$state: the program ended with status $rc"
    if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/app.log"; then
        fail "$state: the sanitizers reported a fault (rerun with ASAN_OPTIONS=symbolize=1 to read it)"
    fi
    [ $took -le "$limit_ms" ] || fail "$state: the program ended $took ms after Exit (more than $limit_ms ms)"
    echo "smoke: $state: ended $took ms after Exit"
}

# Starts a song server that never finishes a song; its port goes to $work/MODE.port.
song_server() {
    local mode=$1
    : >"$work/$mode.requests"
    python3 "$here/slow_song_server.py" "$mode" "$work/$mode.requests" >"$work/$mode.port" 2>/dev/null &
    servers+=($!)
    for _ in $(seq 100); do
        grep -qx '[0-9][0-9]*' "$work/$mode.port" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "the $mode song server did not start"
}

# The one-player table's client area is 714 x 548 pixels.
tw_start=(636 64)
tw_hit=(636 336)

idle_table() {
    start_game
    exit_from "$table" "the idle table"
}

# The dealer draws every two seconds from the first Hit while his opening is
# below 17 (most hands). A message of the Hit gets OK and Exit in one go.
dealer_drawing() {
    start_game
    local before
    click_client "$table" "${tw_start[@]}" 548
    before=$(window_sum "$table")
    click_client "$table" "${tw_hit[@]}" 548
    # The Hit has drawn its card (and opened its message, if it brought one).
    window_changes "$table" "$before" || fail "the first Hit drew nothing"
    if close_messages; then
        exit_from "$table" "right after a message of the first Hit, the dealer drawing"
    else
        exit_from "$table" "the dealer drawing"
    fi
}

to_slots() {
    start_game
    keys "$table" alt+f:1 Return:2 Return:0
    slots=$(window_of_width 648) || fail "the slot window did not come up"
}

# Lucky Slots: Start (Enter), Spin (Alt+S), then Exit before the third reel.
reels_spinning() {
    to_slots
    keys "$slots" Return || fail "the slot machine did not take the keyboard"
    spin_is "$slots" on || fail "Start did not make Spin ready"
    keys "$slots" alt+s || fail "the slot machine did not take the keyboard"
    spin_is "$slots" off || fail "Spin did not set the reels turning"
    exit_from "$slots" "the reels spinning"
}

# A message just closed: the slot machine's instructions (F1). While it is open the
# box is modal and nothing else takes a click; OK, then Exit straight away.
message_just_closed() {
    to_slots
    keys "$slots" F1
    local deadline=$((SECONDS + 20))
    until box=$(message_box); do
        [ $SECONDS -lt $deadline ] || fail "the instructions did not open"
        sleep 0.05
    done
    kill -0 "$app" || fail "the program ended with the message open"
    keys "$box" Return
    exit_from "$slots" "a message just closed"
}

# A song loading: KOV's Song from a server that trickles it, a band song from
# one that never answers (MIDI Songs is the third menu after Options).
song_loading() {
    local trickle stall
    song_server trickle
    song_server stall
    trickle=$(head -1 "$work/trickle.port")
    stall=$(head -1 "$work/stall.port")
    for song in "KOV's Song:trickle:" "How Many More Times:stall:Down"; do
        IFS=: read -r title mode down <<<"$song"
        start_game --dealer-song-server "http://127.0.0.1:$trickle" --band-song-server "http://127.0.0.1:$stall"
        keys "$table" alt+o:1 Right:1 Right:1 Right:1 $down Return:0
        for _ in $(seq 50); do
            [ -s "$work/$mode.requests" ] && break
            sleep 0.1
        done
        [ -s "$work/$mode.requests" ] || fail "$title was never asked of the $mode server"
        : >"$work/$mode.requests"
        exit_from "$table" "$title loading from a server that ${mode}s"
    done
}

# KOV's Song from a server that sends it at once: Exit as soon as the song has
# been sent, while the engine loads the synth module and the soundfont for it.
synth_loading() {
    songs_serve "$here/../../songs" "$work/served" || fail "the song server did not start"
    start_game --dealer-song-server "http://127.0.0.1:$song_port"
    keys "$table" alt+o:1 Right:1 Right:1 Right:1 Return:0
    for _ in $(seq 100); do
        grep -q "GET /dadeded/song1.mid" "$work/served" && break
        sleep 0.02
    done
    grep -q "GET /dadeded/song1.mid" "$work/served" || fail "KOV's Song was never asked for"
    exit_from "$table" "the synth module loading for a song"
}

for state in ${KOV_EXIT_STATES:-idle_table dealer_drawing reels_spinning message_just_closed song_loading synth_loading}; do
    "$state"
done
echo "smoke: Exit ended the program in every state"
