#!/usr/bin/env bash
# What the program's own main() sets up before its first thread, read from the
# running game (the shipped binary, not the helpers main() calls) by a
# debugger it runs under:
#   - its name for the sound server: PulseAudio's client library reads
#     PULSE_PROP_OVERRIDE_application.name and .icon_name and PULSE_PROP_media.role
#     from the environment, as the README says;
#   - with `allocator`, glibc's allocator with its mapping and trim thresholds
#     fixed at 128 KiB (fixed: no longer raised as large blocks come and go;
#     the sanitizers bring an allocator of their own, so their build leaves
#     this out).
#
#   smoke_main.sh BINARY APP_ID [allocator]
set -euo pipefail
bin=$1
app_id=$2
checks=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "smoke: $*"
    [ -s "$work/game.err" ] && sed 's/^/  game: /' "$work/game.err" | head -20
    [ -s "$work/gdb.out" ] && sed 's/^/  debugger: /' "$work/gdb.out" | head -20
    exit 1
}

# The game on Qt's offscreen platform, under the debugger, stopped as main()
# hands over to the event loop: main() has done all it does before then.
QT_QPA_PLATFORM=offscreen HOME=$work timeout 300 gdb -batch -nx \
    -ex 'set breakpoint pending on' -ex 'break QCoreApplication::exec' -ex run \
    -ex 'printf "name=%s\n", (char *)getenv("PULSE_PROP_OVERRIDE_application.name")' \
    -ex 'printf "icon=%s\n", (char *)getenv("PULSE_PROP_OVERRIDE_application.icon_name")' \
    -ex 'printf "role=%s\n", (char *)getenv("PULSE_PROP_media.role")' \
    -ex 'printf "mmap=%lu trim=%lu fixed=%d\n", mp_.mmap_threshold, mp_.trim_threshold, mp_.no_dyn_threshold' \
    -ex kill --args "$bin" >"$work/gdb.out" 2>"$work/game.err" </dev/null || true
grep -q "^Breakpoint 1[.0-9]*, .*QCoreApplication::exec" "$work/gdb.out" || fail "the game never reached its event loop"

seen() { sed -n "s/^$1=//p" "$work/gdb.out"; }
[ "$(seen name)" = "KOV's 21!" ] || fail "the game names itself '$(seen name)' to the sound server, not KOV's 21!"
[ "$(seen icon)" = "$app_id" ] || fail "the game gives the sound server the icon '$(seen icon)', not $app_id"
[ "$(seen role)" = game ] || fail "the game gives the sound server the role '$(seen role)', not game"
said="named \"KOV's 21!\" with the icon $app_id and the role game for the sound server"
if [ "$checks" = allocator ]; then
    grep -qx "mmap=131072 trim=131072 fixed=1" "$work/gdb.out" ||
        fail "glibc's allocator is not fixed at 128 KiB thresholds: $(grep '^mmap=' "$work/gdb.out")"
    said="$said, the allocator's thresholds fixed at 128 KiB"
fi
echo "smoke: main() $said"
