#!/usr/bin/env bash
# The real game with a name service that misbehaves (tests/net/heldlookup.cpp,
# preloaded), KOV's Song chosen from a dealer-song server named by a host name:
#   held    the lookup never answers;
#   slow    the lookup answers only "try again", after 8 s, as a resolver that
#           times out;
#   wpad    the lookup never answers, and the environment asks for automatic
#           proxy discovery (http_proxy=wpad://): a theme chosen meanwhile
#           shows at once.
# Each time File, Exit ends the game while the lookup is still held, within a
# second, cleanly, and the game prints nothing.
#
#   smoke_lookup.sh BINARY NAME_SERVICE_LIBRARY [MODE...]
set -euo pipefail
bin=$1
shim=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
limit_ms=${KOV_EXIT_LIMIT_MS:-1000}
. "$here/../../scripts/xserver.sh"
xserver_start || { echo "smoke: no X server"; exit 1; }
# The name service comes before the sanitizers' runtime in a sanitizer
# build, so that its getaddrinfo is the one libcurl meets.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}symbolize=0:verify_asan_link_order=0

app=
at_exit 'kill $app'

fail() {
    echo "smoke: $*"
    [ -s "$work/lookups" ] && sed 's/^/  name service: /' "$work/lookups"
    [ -s "$work/game.err" ] && sed 's/^/  game: /' "$work/game.err" | head -40
    game_showed "$app"
    exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A pixel of a window, as "r,g,b".
pixel() {
    import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

run() {
    local mode=$1 host=$2 environment=() splash table t0 took height theme=
    case $mode in
    wpad) environment=(http_proxy=wpad:// HTTP_PROXY=wpad://) ;;
    esac
    : >"$work/lookups"
    env "${environment[@]}" KOV_LOOKUP_LOG="$work/lookups" KOV_LOOKUP_SECONDS=8 LD_PRELOAD="$shim" \
        "$bin" --dealer-song-server "http://$host" >/dev/null 2>"$work/game.err" &
    app=$!
    splash=$(visible_window 312 --name "KOV's 21!") || fail "$mode: the splash did not come up"
    table=$(leave_splash "$splash") || fail "$mode: the table did not come up"

    # KOV's Song (MIDI Songs, the third menu after Options), then wait until
    # the name service holds its lookup.
    keys "$table" alt+o:1 Right:1 Right:1 Right:1 Return:0 || fail "$mode: the song's menu did not open"
    local deadline=$((SECONDS + 30))
    until grep -q "^held $host" "$work/lookups"; do
        [ $SECONDS -lt $deadline ] || fail "$mode: the song server's name was never looked up"
        sleep 0.05
    done

    if [ "$mode" = wpad ]; then
        # Themes, Red & Black: the table turns red at once.
        height=$(xdotool getwindowgeometry --shell "$table" | sed -n 's/^HEIGHT=//p')
        keys "$table" alt+o:1 Right:1 Right:1 Down:1 || fail "$mode: the Themes menu did not open"
        t0=$(now_ms)
        xdotool key Return
        while [ "$(pixel "$table" 700 $((height - 10)))" != "255,0,0" ]; do
            [ $(($(now_ms) - t0)) -lt 10000 ] || fail "$mode: the table did not turn red within 10 s of the theme command"
            sleep 0.02
        done
        theme=", the theme shown $(($(now_ms) - t0)) ms after its command"
    fi

    # File, Exit (the last entry of File).
    keys "$table" alt+f:1 Up:1 || fail "$mode: the File menu did not open"
    t0=$(now_ms)
    xdotool key Return
    while kill -0 "$app" 2>/dev/null && [ $(($(now_ms) - t0)) -lt 10000 ]; do sleep 0.01; done
    took=$(($(now_ms) - t0))
    kill -0 "$app" 2>/dev/null && fail "$mode: the game still runs 10 s after Exit"
    local status=0
    wait "$app" || status=$?
    app=
    [ $status = 0 ] || fail "$mode: the game ended with status $status"
    grep -q "^answered $host" "$work/lookups" && fail "$mode: the lookup answered before the game ended ($took ms)"
    [ $took -le "$limit_ms" ] || fail "$mode: the game ended $took ms after Exit (more than $limit_ms ms)"
    if grep -v -e "^QStandardPaths: XDG_RUNTIME_DIR not set" -e "^kovs21: no music or beeps: " "$work/game.err" |
        grep -q .; then
        fail "$mode: the game printed on its error stream"
    fi
    echo "smoke: $mode: ended $took ms after Exit, the lookup still held$theme"
}

modes=("$@")
[ ${#modes[@]} = 0 ] && modes=(held slow wpad)
for mode in "${modes[@]}"; do
    case $mode in
    slow) run slow songs.slow.test ;;
    *) run "$mode" songs.held.test ;;
    esac
done
echo "smoke: no name lookup held the game or its end"
