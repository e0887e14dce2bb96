#!/usr/bin/env bash
# scripts/run-with-songs, the heart of `make run`, with a stand-in for the game:
# the stand-in is given a dealer-song server on the loopback address that
# serves KOV's Song, and however the stand-in ends (a normal exit, an error
# status, a crash, Ctrl-C in the terminal) the script passes that on and the
# song server is gone with it.
#
#   smoke_run_with_songs.sh RUN_WITH_SONGS_SCRIPT SONGS_FOLDER
set -euo pipefail
script=$1
songs=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "smoke: $*"
    exit 1
}

# The stand-in writes down its arguments and the song it fetched, then ends as
# told: "exit N", "crash" or "wait" (until a signal ends it).
cat >"$work/game" <<'EOF'
#!/usr/bin/env bash
work=$(dirname "$0")
echo "$*" >"$work/arguments"
python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())' \
    "$2/dadeded/song1.mid" >"$work/fetched"
echo "$2" >"$work/server"
case $ENDING in
exit*) exit "${ENDING#exit }" ;;
crash) kill -SEGV $$ ;;
wait) exec sleep 60 ;;
esac
EOF
chmod +x "$work/game"

# True while something still answers at the address (http://127.0.0.1:PORT).
answers() {
    python3 -c 'import socket, sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
try:
    socket.create_connection((u.hostname, u.port), timeout=2).close()
except OSError:
    sys.exit(1)' "$1"
}

check_run() {
    local ending=$1 expected=$2 status=0
    rm -f "$work/arguments" "$work/fetched" "$work/server"
    ENDING=$ending "$script" "$work/game" --extra >/dev/null 2>"$work/err" || status=$?
    after_run "$ending" "$expected" "$status"
}

after_run() {
    local ending=$1 expected=$2 status=$3
    [ "$status" = "$expected" ] || fail "$ending: the script ended with $status, not $expected"
    [ -s "$work/server" ] || fail "$ending: the stand-in never ran"
    local server
    server=$(cat "$work/server")
    grep -qE '^--dealer-song-server http://127\.0\.0\.1:[0-9]+ --extra$' "$work/arguments" \
        || fail "$ending: the stand-in was given: $(cat "$work/arguments")"
    cmp -s "$work/fetched" "$songs/dadeded/song1.mid" || fail "$ending: the server did not give KOV's Song"
    ! answers "$server" || fail "$ending: the song server outlived the game"
    # After a crash bash names the signal on the terminal, and rightly so.
    [ "$ending" = crash ] || [ ! -s "$work/err" ] || fail "$ending: the script printed: $(cat "$work/err")"
}

check_run "exit 0" 0
check_run "exit 3" 3
check_run crash 139

# Starts the script in a session of its own, as a terminal's foreground job,
# with its process id (also its group's) in $leader, and waits until the
# stand-in has fetched the song.
start_waiting() {
    rm -f "$work/arguments" "$work/fetched" "$work/server"
    ENDING=wait setsid env --default-signal=INT "$script" "$work/game" --extra >/dev/null 2>"$work/err" &
    leader=$!
    for _ in $(seq 200); do
        [ -s "$work/server" ] && break
        sleep 0.1
    done
}

# Ctrl-C: the terminal sends SIGINT to the whole foreground process group.
start_waiting
[ -s "$work/server" ] || fail "Ctrl-C: the stand-in never ran"
kill -INT -- "-$leader"
status=0
wait "$leader" || status=$?
after_run Ctrl-C 130 "$status"
! pgrep -g "$leader" >/dev/null || fail "Ctrl-C: something of the run is left behind"

# The script itself killed outright, with no chance to clean up: the server
# still goes (the game, left on its own, is ended here).
start_waiting
[ -s "$work/server" ] || fail "kill: the stand-in never ran"
kill -KILL "$leader"
{ wait "$leader" || true; } 2>/dev/null
# The server goes once it finds its script gone: waited for, within 20 s.
status=0
deadline=$((SECONDS + 20))
while [ $SECONDS -lt $deadline ]; do
    answers "$(cat "$work/server")" || { status=1; break; }
    sleep 0.1
done
pkill -g "$leader" || true
[ "$status" != 0 ] || fail "kill: the song server outlived the script"

echo "smoke: the song server came and went with the game: exit, error, crash, Ctrl-C, the script killed"
