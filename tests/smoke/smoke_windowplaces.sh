#!/usr/bin/env bash
# The real game in a private X server, with a window manager that frames its
# windows (metacity) or with none: every window comes up first at its place and
# comes back where it was hidden, round after round of switching by the menus,
# also after the player dragged it by its title bar.
#
#   smoke_windowplaces.sh BINARY metacity|bare [ROUNDS]
set -euo pipefail
bin=$1
manager=$2
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../scripts/xserver.sh"
app= wm=
at_exit 'kill $app $wm'

fail() {
    echo "smoke: $manager: $*"
    [ -s "$work/places.log" ] && sed 's/^/  seen: /' "$work/places.log" | tail -40
    [ -s "$work/game.err" ] && sed 's/^/  game: /' "$work/game.err" | head -20
    game_showed "$app"
    exit 1
}

xserver_start || fail "no X server"
. "$here/windowplaces.sh"

if [ "$manager" = metacity ]; then
    metacity --replace >"$work/wm.log" 2>&1 &
    wm=$!
    # The window manager is in charge once it names itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$wm" 2>/dev/null || fail "metacity ended: $(cat "$work/wm.log")"
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "metacity did not start"
fi

places_start_game "$bin"
places_walk "$rounds"
kill -0 "$app" 2>/dev/null || fail "the game ended by itself"
sed 's/^/  /' "$places_log"
echo "smoke: $manager: every window came back where it was hidden, $rounds rounds"
