#!/usr/bin/env bash
# What KOV's Song costs while it plays, in one run: the game's sound engine
# (songcpu, the engine as the game drives it) at its period and at the old
# 1024-frame one, and the stock fluidsynth player on the same file, each on a
# private sound server with a sink that plays to nothing. Prints the CPU as a
# share of one core and the wake-ups a second of each. Not a test.
# Usage: tools/bench/songcpu.sh BUILD_DIR   (SECONDS=30 by default)
set -euo pipefail
build=$1
seconds=${SECONDS_PLAYED:-30}
song=$(dirname "$0")/../../songs/dadeded/song1.mid
soundfont=$(sed -n 's/^KOV_SOUNDFONT:FILEPATH=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work XDG_RUNTIME_DIR=$work PULSE_SERVER=unix:$work/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-level=error \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
    -L "module-null-sink sink_name=nowhere" &
server=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# CPU (utime + stime, in clock ticks) and context switches of a process's threads.
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches_of() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }

echo "bench: KOV's Song for $seconds s on a null sink, CPU of one core and wake-ups a second"
printf '%-44s %8s %10s\n' "player" "CPU %" "wake-ups/s"
for period in 2048 1024; do
    line=$("$build/tools/bench/songcpu" "$song" "$seconds" "$period")
    printf '%-44s %8s %10s\n' "the game's engine, $period-frame pieces" $line
done
if command -v fluidsynth >/dev/null; then
    fluidsynth -q -n -i -a pulseaudio -g 0.2 "$soundfont" "$song" >/dev/null 2>&1 &
    player=$!
    sleep 1
    hz=$(getconf CLK_TCK)
    t0=$(ticks_of $player) s0=$(switches_of $player)
    sleep "$seconds"
    t1=$(ticks_of $player) s1=$(switches_of $player)
    kill $player
    awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v hz="$hz" -v d="$seconds" \
        'BEGIN { printf "%-44s %8.2f %10.0f\n", "the stock fluidsynth player", 100 * t / hz / d, s / d }'
else
    echo "(no fluidsynth player: scripts/install-deps installs it)"
fi
