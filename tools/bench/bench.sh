#!/usr/bin/env bash
# The performance bench: starts the game and the bare Qt window in a private
# X server, RUNS times each, alternating, and prints the medians and the ratio
# of the game to the bare window. Not a test: nothing passes or fails.
# Usage: tools/bench/bench.sh BUILD_DIR   (RUNS=5 IDLE=30 by default)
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
awk '
function median(values, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j-1] > values[j]; j--) { t = values[j]; values[j] = values[j-1]; values[j-1] = t }
    return n % 2 ? values[(n+1)/2] : (values[n/2] + values[n/2+1]) / 2
}
{ n[$1]++; for (f = 2; f <= 6; f++) v[$1, f, n[$1]] = $f }
END {
    split("exec to splash mapped (ms)|click to table mapped (ms)|RSS at the table (MiB)|CPU at the idle table (%)|wake-ups per second, idle", names, "|")
    printf "\n%-32s %10s %10s %8s\n", "figure (median)", "game", "bare Qt", "ratio"
    for (f = 2; f <= 6; f++) {
        for (w in n) { delete a; for (i = 1; i <= n[w]; i++) a[i] = v[w, f, i]; m[w] = median(a, n[w]) }
        g = m["game"]; b = m["bare"]
        if (f == 4) { g /= 1024; b /= 1024 }
        printf "%-32s %10.2f %10.2f %8s\n", names[f-1], g, b, (b > 0 ? sprintf("%.2fx", g / b) : "-")
    }
}' "$results"
