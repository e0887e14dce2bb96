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
#   keys "$id" alt+o:1 Right:1 Return:0   # each menu key waits for the menus open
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

# Starts Xvfb on the first free display; it names the display once it takes
# clients. SCREEN is Xvfb's -screen 0 argument. -noreset: by default the server
# resets whenever its last client leaves, and a client that connects during the
# reset is turned away; the tests' xdotool polls come and go while the game
# starts, so the game was sometimes refused its display (5 of 1,000
# connections in a loop like that, none with -noreset).
xserver_start() {
    local screen=${1:-1280x1024x24} number=
    mkfifo "$work/displayfd"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset 5>"$work/displayfd" >/dev/null 2>&1 &
    at_exit "_xserver_stop $!"
    read -r -t 20 number <"$work/displayfd" || true
    rm -f "$work/displayfd"
    [ -n "$number" ] || return 1
    export DISPLAY=:$number QT_QPA_PLATFORM=xcb
}

# Ends the server and waits until it is gone, so that the next test's server
# never meets this one's sockets and lock half taken down.
_xserver_stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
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
# `xdotool search --onlyvisible ARGS...` finds, within a minute (a sanitizer
# build on a busy machine has taken over 20 s to show its splash); 1 when none
# comes.
visible_window() {
    local width=$1 deadline=$((SECONDS + 60)) id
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

# Gives the window the keyboard and waits until it has it (a window manager
# may take a while on a busy machine); 1 when it never comes.
focus_window() {
    local id=$1
    for _ in $(seq 100); do
        xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && return 0
        sleep 0.1
    done
    return 1
}

# Prints how many of the game's menus are open: the pop-ups of its menu bars
# and their submenus, each a window of its own while it is up, which the
# window manager leaves alone (override-redirect); a tooltip is one too, and
# says so.
open_menus() {
    local id count=0
    for id in $(xdotool search --onlyvisible --classname kovs21 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && continue
        count=$((count + 1))
    done
    echo "$count"
}

# Waits until COUNT of the game's menus are open, within SECONDS (20).
menus_open() {
    local count=$1 deadline=$((SECONDS + ${2:-20}))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(open_menus)" = "$count" ] && return 0
        sleep 0.05
    done
    echo "xserver.sh: $(open_menus) menus open, not $count" >&2
    return 1
}

# Types the keys into the window that has the keyboard. A key written KEY:N
# waits, once pressed, until N menus are open (0 when it chose a command),
# which is what the key after it needs; keys between menus need no wait.
type_keys() {
    local key
    for key in "$@"; do
        case $key in
        *:[0-9])
            xdotool key "${key%:*}"
            menus_open "${key##*:}" || return 1
            ;;
        *) xdotool key "$key" ;;
        esac
    done
}

# Gives the window the keyboard and types the keys into it (as type_keys).
keys() {
    local id=$1
    shift
    focus_window "$id" || { echo "xserver.sh: the window $id never had the keyboard" >&2; return 1; }
    type_keys "$@"
}

# A message box of the game: a visible window named as the game's that is none
# of its splash (312 pixels wide), tables (714) or slot machines (648).
message_box() {
    local id w
    for id in $(xdotool search --onlyvisible --name "KOV's" 2>/dev/null); do
        w=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')
        case "$w" in 312 | 714 | 648 | "") ;; *) echo "$id"; return 0 ;; esac
    done
    return 1
}

# Closes any message of the game with OK, each box waited out until it is
# gone; true if there was one.
close_messages() {
    local closed=1 box deadline
    while box=$(message_box); do
        keys "$box" Return
        closed=0
        deadline=$((SECONDS + 20))
        while xdotool search --onlyvisible --name "KOV's" 2>/dev/null | grep -qx "$box"; do
            [ $SECONDS -lt $deadline ] || { echo "xserver.sh: the message $box stayed after OK" >&2; return 1; }
            sleep 0.05
        done
    done
    return $closed
}

# Clicks the splash (its id given) until the one-player table shows, and
# prints the table's id; 1 when no table comes within a minute. A click that
# comes before the splash takes input is lost, so the click is made again
# while the splash stays up.
leave_splash() {
    local splash=$1 deadline=$((SECONDS + 60)) clicked=-10 id
    while [ $SECONDS -lt $deadline ]; do
        for id in $(xdotool search --onlyvisible --name "KOV's 21!" 2>/dev/null); do
            if [ "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')" = 714 ]; then
                echo "$id"
                return 0
            fi
        done
        if [ $((SECONDS - clicked)) -ge 3 ] && xdotool search --onlyvisible --name "KOV's 21!" 2>/dev/null | grep -qx "$splash"; then
            xdotool mousemove --window "$splash" 150 100 click 1
            clicked=$SECONDS
        fi
        sleep 0.1
    done
    return 1
}

# Waits until the window's picture is no longer the one whose checksum is
# given (window_sum), within SECONDS (20): the game has drawn what the last
# input did. 1 when it stays the same.
window_sum() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
window_changes() {
    local id=$1 before=$2 deadline=$((SECONDS + ${3:-20}))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(window_sum "$id")" != "$before" ] && return 0
        sleep 0.1
    done
    return 1
}

# Whether the slot machine's Spin button takes a press: its caption is drawn
# in black when it does and in grey while the reels turn (it is disabled from
# Spin until the last reel stops, and again once the money is gone). The
# button is at 352, 88 (57 x 33 pixels) of the client area, under the menu
# bar (the window is 20 pixels higher than its 429 pixel client area).
spin_enabled() {
    local id=$1 height dark
    height=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^HEIGHT=//p')
    [ -n "$height" ] || return 1
    dark=$(import -window "$id" -crop "57x33+352+$((88 + height - 429))" +repage -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 && $3 + 0 < 60 && $4 + 0 < 60 && $5 + 0 < 60 { n++ } END { print n + 0 }')
    [ "$dark" -gt 20 ]
}

# Waits until the slot machine's Spin is disabled (the reels turning: STATE
# off) or enabled again (the reels stopped: on), within SECONDS (30).
spin_is() {
    local id=$1 state=$2 deadline=$((SECONDS + ${3:-30}))
    while [ $SECONDS -lt $deadline ]; do
        if spin_enabled "$id"; then [ "$state" = on ] && return 0; else [ "$state" = off ] && return 0; fi
        sleep 0.05
    done
    return 1
}

# Waits until the slot machine's reels have all stopped, within SECONDS (30):
# Spin takes a press again, or a match's message has come up (the message
# holds the window, Spin with it, until it is OKed).
reels_stopped() {
    local id=$1 deadline=$((SECONDS + ${2:-30}))
    while [ $SECONDS -lt $deadline ]; do
        spin_enabled "$id" && return 0
        message_box >/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# What the game showed, for the message of a failed smoke test: its windows
# (message boxes among them), its open menus, the window with the keyboard, a
# picture of the screen kept where it is said, and the game's threads (a
# backtrace of each, when PID, the game's process, is given and still runs).
game_showed() {
    local pid=${1:-} id w h name box shot
    echo "--- what the game showed"
    for id in $(xdotool search --onlyvisible --name "KOV's" 2>/dev/null); do
        w=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^WIDTH=//p')
        h=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^HEIGHT=//p')
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        case "$w" in
        312) box="the splash" ;;
        714) box="the one-player table" ;;
        648) box="a slot machine" ;;
        *) box="a message box or other window" ;;
        esac
        echo "  window $id \"$name\" ${w}x$h: $box"
    done
    echo "  open menus: $(open_menus)"
    id=$(xdotool getwindowfocus 2>/dev/null || true)
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    echo "  the keyboard: window ${id:-none} ${name:+\"$name\"}${name:-(no window of the game)}"
    shot=${KOV_SMOKE_SHOTS:-${TMPDIR:-/tmp}}/${0##*/}.$$.png
    if [ -n "${DISPLAY:-}" ] && import -window root "$shot" 2>/dev/null; then
        echo "  the screen: $shot"
    fi
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        echo "  the game's threads (process $pid):"
        timeout 60 gdb -p "$pid" -batch -nx -ex "set print thread-events off" -ex "thread apply all bt 12" 2>/dev/null |
            grep -E '^(Thread|#)' | sed 's/^/    /' | head -120
    elif [ -n "$pid" ]; then
        echo "  the game (process $pid) has ended"
    fi
}
