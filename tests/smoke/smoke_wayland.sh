#!/usr/bin/env bash
# The real game in a Wayland session: a weston compositor with XWayland, its
# screen and its seat a window of a private X server. Started as a menu entry
# starts it (WAYLAND_DISPLAY and DISPLAY set, no QT_QPA_PLATFORM), the game
# says nothing on its error stream and runs on XWayland, switching through
# every window by its menus: each window comes back exactly where it was
# hidden, also after the player dragged it and where weston placed it itself,
# and no title bar is ever above the screen. Without an X
# display it runs on Wayland itself, quietly; and a platform the player names,
# by QT_QPA_PLATFORM or -platform, wins.
#
#   smoke_wayland.sh BINARY [ROUNDS]
#
# Weston's headless backend has no seat: XWayland then has no pointer and ends
# at the first pointer event of the X test extension, so the compositor runs in
# its X11 backend here, its seat the private X server's keyboard and pointer.
#
# weston's window manager for XWayland tells a program nothing of where its
# window is (see PLACES_UNTOLD in windowplaces.sh): first places are logged.
# The drags are the compositor's seat's, so the private X server's pointer
# makes them. Weston's X11 backend moves its seat's pointer by the X
# pointer's relative motion and sets it only when the X pointer enters its
# window, so once the two fall apart they stay apart: it happened at the start
# of a run, now and then, and the seat's pointer sat at the top left while the
# X pointer was on a title bar (a press there launched weston's terminal from
# its panel). So the X screen is larger than the compositor's window, and each
# drag begins with the pointer leaving the window and entering it again.
set -euo pipefail
bin=$1
rounds=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../scripts/xserver.sh"
app= compositor=
at_exit 'kill $app $compositor'

fail() {
    echo "smoke: wayland: $*"
    [ -s "$work/places.log" ] && sed 's/^/  seen: /' "$work/places.log" | tail -40
    [ -s "$work/game.err" ] && sed 's/^/  game: /' "$work/game.err" | head -20
    [ -s "$work/weston.log" ] && sed 's/^/  weston: /' "$work/weston.log" | tail -20
    game_showed "$app"
    exit 1
}

xserver_start 1344x1088x24 || fail "no X server"
runtime=$work/runtime
mkdir -m 700 "$runtime"

# The compositor, its output as large as the X server's screen; --debug lets
# weston-debug read its scene graph, where the Wayland windows are.
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --xwayland --debug --no-config \
    --socket=kov-wayland --width=1280 --height=1024 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
compositor=$!
xwayland=
for _ in $(seq 100); do
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9][0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -1 || true)
    [ -n "$xwayland" ] && break
    kill -0 "$compositor" 2>/dev/null || fail "weston ended: $(cat "$work/weston.out")"
    sleep 0.1
done
[ -n "$xwayland" ] || fail "weston did not start XWayland"

# Becomes the command with what a desktop's menu entry hands a program in a
# Wayland session (so the game keeps the process id of its background job).
session() {
    exec env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=kov-wayland \
        XDG_SESSION_TYPE=wayland "$@"
}

# Waits until the compositor shows a Wayland window (not an XWayland one) of
# the game's process with that caption; prints its line of the scene graph.
wayland_window() {
    local caption=$1 line=
    for _ in $(seq 100); do
        line=$(XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=kov-wayland timeout 5 weston-debug scene-graph 2>/dev/null |
            grep -F "role xdg_toplevel, PID $app," | grep -F "top-level window '$caption'" || true)
        [ -n "$line" ] && { echo "$line"; return 0; }
        kill -0 "$app" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop_game() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
}

quiet() {
    [ ! -s "$work/game.err" ] || fail "$1: the game printed on its error stream"
}

# As a menu entry starts it, with XWayland there: every window on XWayland's X
# server, through round after round of switching, and not a word on stderr.
PLACES_POINTER_DISPLAY=$DISPLAY
PLACES_POINTER_OUTSIDE="1320 1060" # right of and below weston's 1280x1024
export DISPLAY=$xwayland
. "$here/windowplaces.sh"
PLACES_UNTOLD=1
PLACES_FRONT_UNSURE=about
places_start_game session DISPLAY="$xwayland" "$bin"
places_walk "$rounds"
kill -0 "$app" 2>/dev/null || fail "the game ended by itself"
quiet "with XWayland"
stop_game
sed 's/^/  /' "$places_log"
echo "smoke: wayland: with XWayland, quiet, every window came back where it was hidden, drags and all, $rounds rounds"

# With no X display, on Wayland itself: the compositor has the splash, quietly.
splash_on_wayland() {
    local how=$1
    shift
    "$@" >"$work/game.out" 2>"$work/game.err" &
    app=$!
    wayland_window "KOV's 21!" >/dev/null || fail "$how: no Wayland window of the game"
    [ -z "$(xdotool search --name "KOV's" 2>/dev/null)" ] || fail "$how: the game has a window on XWayland"
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "$how: the game ended by itself"
    quiet "$how"
    stop_game
    echo "smoke: wayland: $how: on Wayland itself, quiet"
}
splash_on_wayland "no X display" session "$bin"
# The player's choice wins, though XWayland is there.
splash_on_wayland "QT_QPA_PLATFORM=wayland" session DISPLAY="$xwayland" QT_QPA_PLATFORM=wayland "$bin"
splash_on_wayland "-platform wayland" session DISPLAY="$xwayland" "$bin" -platform wayland
