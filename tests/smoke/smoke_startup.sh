#!/usr/bin/env bash
# Starts the real game in a private X server and follows it from the splash
# window to the one-player table: the windows must come up at their sizes.
set -euo pipefail
bin=$1
shots=${2:-}

. "$(dirname "$0")/../../scripts/xserver.sh"
xserver_start || { echo "smoke: no X server"; exit 1; }
app=
at_exit 'kill $app'

fail() {
    echo "smoke: $*"
    game_showed "$app"
    exit 1
}

"$bin" >/dev/null 2>&1 &
app=$!

# The splash: 4680 x 3090 twips is 312 x 206 pixels, at 5310, 4215 twips.
splash=$(visible_window 312 --name "KOV's 21!") || fail "the splash window did not come up"
geo=$(xdotool getwindowgeometry --shell "$splash")
[ "$(sed -n 's/^HEIGHT=//p' <<<"$geo")" = 206 ] || fail "the splash is not 206 pixels high"
[ "$(sed -n 's/^X=//p' <<<"$geo")" = 354 ] || fail "the splash is not at its place"
[ -n "$shots" ] && import -window root "$shots/splash.png"

# A click on the splash hands over to the one-player window (714 pixels wide).
xdotool mousemove 500 400 click 1
table=$(visible_window 714 --name "KOV's 21!") || fail "the one-player window did not come up"
# The splash goes as the table comes (the same click hides it).
deadline=$((SECONDS + 20))
while xdotool search --onlyvisible --name "KOV's 21!" 2>/dev/null | grep -qx "$splash"; do
    [ $SECONDS -lt $deadline ] || fail "the splash stayed up after the click"
    sleep 0.05
done
[ -n "$shots" ] && import -window root "$shots/table.png"
kill -0 "$app" || fail "the game ended by itself"
echo "smoke: splash and one-player window seen"
