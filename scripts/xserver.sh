# Sourced by the smoke tests and the bench: a scratch folder and a private X
# server, both gone when the script ends, however it ends (an error, a signal,
# a test's time-out).
#
#   . scripts/xserver.sh
#   xserver_start || fail "no X server"   # sets DISPLAY and QT_QPA_PLATFORM=xcb
#   at_exit 'kill $app'                   # run at the end, the last one first
#
#   songs_serve songs/ "$work/requests"  # sets $song_port
#   id=$(visible_window 714 --name "KOV's")
#   keys "$id" alt+o Right Return
#
# $work is the scratch folder.

work=$(mktemp -d)
_at_exit=()

# Remembers a command for the end; single-quoted, its variables are read then.
at_exit() { _at_exit=("$1" "${_at_exit[@]}"); }

_xserver_end() {
    local command
    for command in "${_at_exit[@]}"; do
        eval "$command" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap _xserver_end EXIT
# Without these a signal ends the script without its EXIT trap.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts Xvfb on the first free display and waits until it answers.
# SCREEN is Xvfb's -screen 0 argument.
xserver_start() {
    local screen=${1:-1280x1024x24} number=
    mkfifo "$work/displayfd"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp 5>"$work/displayfd" >/dev/null 2>&1 &
    at_exit "kill $!"
    read -r -t 20 number <"$work/displayfd" || true
    rm -f "$work/displayfd"
    [ -n "$number" ] || return 1
    export DISPLAY=:$number QT_QPA_PLATFORM=xcb
}

# Serves FOLDER over HTTP on a loopback port the system picks, as `make run`
# serves the songs, until the script ends; the request log goes to REQUESTS.
# Sets $song_port, or returns 1 when the server does not come up.
songs_serve() {
    local folder=$1 requests=$2 started
    started=$(mktemp "$work/songs-served.XXXXXX")
    python3 -u -m http.server --bind 127.0.0.1 --directory "$folder" 0 >"$started" 2>"$requests" &
    at_exit "kill $!"
    song_port=
    for _ in $(seq 200); do
        song_port=$(sed -n 's/^Serving HTTP on [^ ]* port \([0-9][0-9]*\) .*/\1/p' "$started")
        [ -n "$song_port" ] && return 0
        sleep 0.05
    done
    return 1
}

# Prints the id of the first visible window WIDTH pixels wide among those
# `xdotool search --onlyvisible ARGS...` finds, within 20 s; 1 when none comes.
visible_window() {
    local width=$1 deadline=$((SECONDS + 20)) id
    shift
    while [ $SECONDS -lt $deadline ]; do
        for id in $(xdotool search --onlyvisible "$@" 2>/dev/null); do
            if [ "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')" = "$width" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Gives the window the keyboard and types the keys into it, one at a time, a
# little apart so that each menu has opened before the next key.
keys() {
    local id=$1 key
    shift
    xdotool windowfocus --sync "$id"
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
}
