#!/usr/bin/env bash
# The performance bench: starts the game and the bare Qt window in a private
# X server, RUNS times each, alternating, and prints the medians and the ratio
# of the game to the bare window. Not a test: nothing passes or fails.
# Then plays KOV's Song in the game SONG_RUNS times and prints the memory
# before, during and after it, and the libraries mapped after it.
# Usage: tools/bench/bench.sh BUILD_DIR   (RUNS=5 IDLE=30 SONG_RUNS=3 by default)
set -euo pipefail
build=$1
runs=${RUNS:-5}
idle=${IDLE:-30}
probe=$build/tools/bench/benchprobe
[ -x "$probe" ] || { echo "bench: $probe is missing (it needs libxtst-dev)"; exit 1; }

. "$(dirname "$0")/../../scripts/xserver.sh"
xserver_start || { echo "bench: no X server"; exit 1; }

results=$work/results
echo "bench: $runs runs each, $idle s idle at the table; the splash is 312 pixels wide, the table 714"
for i in $(seq "$runs"); do
    for who in game bare; do
        if [ $who = game ]; then program=$build/src/app/kovs21; else program=$build/tools/bench/barewindow; fi
        line=$("$probe" 312 714 "$idle" "$program" 2>/dev/null) || { echo "bench: run $i of the $who failed"; exit 1; }
        echo "$who $line" >>"$results"
        echo "  run $i $who: $line"
    done
done

# Medians per figure, then the game's figures beside the bare window's.
[ "$runs" -gt 0 ] && awk '
function median(values, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j-1] > values[j]; j--) { t = values[j]; values[j] = values[j-1]; values[j-1] = t }
    return n % 2 ? values[(n+1)/2] : (values[n/2] + values[n/2+1]) / 2
}
{ n[$1]++; for (f = 2; f <= 8; f++) v[$1, f, n[$1]] = $f }
END {
    split("exec to splash mapped (ms)|click to table mapped (ms)|RSS at the table (MiB)|CPU at the idle table (%)|wake-ups per second, idle|RSS, splash up 3 s (MiB)|libraries mapped, splash up", names, "|")
    printf "\n%-32s %10s %10s %8s\n", "figure (median)", "game", "bare Qt", "ratio"
    for (f = 2; f <= 8; f++) {
        for (w in n) { delete a; for (i = 1; i <= n[w]; i++) a[i] = v[w, f, i]; m[w] = median(a, n[w]) }
        g = m["game"]; b = m["bare"]
        if (f == 4 || f == 7) { g /= 1024; b /= 1024 }
        printf "%-32s %10.2f %10.2f %8s\n", names[f-1], g, b, (b > 0 ? sprintf("%.2fx", g / b) : "-")
    }
}' "$results"

# KOV's Song from the project's songs/ on a local server, its sound into
# ALSA's null device (PulseAudio pointed nowhere), which takes the sound as
# fast as the synth makes it: the song runs through in seconds. RSS at the
# idle table, its peak from the menu command until the synth is put away, and
# after Stop Music once the engine has put the synth away (see README).
song_runs=${SONG_RUNS:-3}
[ "$song_runs" -gt 0 ] || exit 0
mkdir -p "$work/home"
printf 'pcm.!default { type null }\n' >"$work/home/.asoundrc"
songs_serve "$(dirname "$0")/../../songs" /dev/null || { echo "bench: the song server did not start"; exit 1; }
port=$song_port

rss_of() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# Shared libraries (files named *.so*) mapped, as the probe counts them.
libraries_of() { awk '$6 ~ /^\// && $6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l; }
synth_mapped() { grep -q kovs21-synth "/proc/$1/maps"; }
# The MIDI Songs menu: Options, then right past Help and Themes.
songs_menu() { type_keys alt+o:1 Right:1 Right:1 Right:1; }

song_run() {
    HOME=$work/home PULSE_SERVER=unix:$work/no-sound-server \
        "$build/src/app/kovs21" --dealer-song-server "http://127.0.0.1:$port" >/dev/null 2>"$work/game.err" &
    local game=$! table= before peak=0 after now libraries
    at_exit "kill $game"
    for _ in $(seq 100); do
        table=$(xdotool search --onlyvisible --name "KOV's 21!" 2>/dev/null | head -1)
        [ -n "$table" ] && break
        sleep 0.1
    done
    sleep 1
    xdotool mousemove 500 400 click 1
    sleep 2
    table=$(xdotool search --onlyvisible --name "KOV's 21!" | head -1)
    xdotool windowfocus --sync "$table"
    before=$(rss_of $game)
    songs_menu && type_keys Return:0
    for _ in $(seq 200); do
        now=$(rss_of $game)
        [ "$now" -gt "$peak" ] && peak=$now
        synth_mapped $game && break
        sleep 0.05
    done
    while synth_mapped $game; do
        now=$(rss_of $game)
        [ "$now" -gt "$peak" ] && peak=$now
        sleep 0.05
    done
    songs_menu && type_keys Up Return:0
    sleep 2
    after=$(rss_of $game)
    libraries=$(libraries_of $game)
    kill $game
    wait $game 2>/dev/null || true
    [ -n "$before" ] && [ -n "$after" ] || { echo "bench: the game did not last the song" >&2; cat "$work/game.err" >&2; return 1; }
    echo "$before $peak $after $libraries"
}

echo
echo "bench: KOV's Song, $song_runs runs"
for i in $(seq "$song_runs"); do
    line=$(song_run)
    echo "song $line" >>"$results"
    echo "  run $i: $line"
done
awk '
function median(values, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j-1] > values[j]; j--) { t = values[j]; values[j] = values[j-1]; values[j-1] = t }
    return n % 2 ? values[(n+1)/2] : (values[n/2] + values[n/2+1]) / 2
}
$1 == "song" { n++; for (f = 2; f <= 5; f++) v[f, n] = $f }
END {
    split("RSS at the idle table|RSS at its peak, while the song plays|RSS after Stop Music and the release", names, "|")
    printf "\n%-40s %10s %12s\n", "figure (median)", "MiB", "over table"
    for (f = 2; f <= 5; f++) { delete a; for (i = 1; i <= n; i++) a[i] = v[f, i]; m[f] = median(a, n) / 1024 }
    for (f = 2; f <= 4; f++) printf "%-40s %10.2f %12s\n", names[f-1], m[f], (f > 2 ? sprintf("%+.2f", m[f] - m[2]) : "")
    printf "%-40s %10d\n", "libraries mapped after the song", m[5] * 1024
}' "$results"

# What KOV's Song costs while it plays, beside the stock player (songcpu.sh).
echo
"$(dirname "$0")/songcpu.sh" "$build"
