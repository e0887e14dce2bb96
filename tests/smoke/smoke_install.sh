#!/usr/bin/env bash
# Installs the game into a scratch folder as `cmake --install` does for a
# player, and checks what a desktop will find there: the game where Debian
# keeps games, a menu entry that starts it, its icons at their sizes, a valid
# software-centre entry, a manual page of the games' section that renders
# cleanly and documents every option, the game's copyright and changelog, and
# the synth module and the song fetch's module, which the installed game must
# find at its first sound and its first song.
set -euo pipefail
build=$1 prefix=$2 appid=$3

fail() { echo "smoke_install: $*"; exit 1; }

. "$(dirname "$0")/../../scripts/xserver.sh"
dest=$work/dest
DESTDIR=$dest cmake --install "$build" >/dev/null
root=$dest$prefix

desktop=$root/share/applications/$appid.desktop
metainfo=$root/share/metainfo/$appid.metainfo.xml
manpage=$root/share/man/man6/kovs21.6.gz
docs=$root/share/doc/kovs21
for f in "$desktop" "$metainfo" "$manpage" "$docs/copyright" "$docs/changelog.gz"; do
    [ -f "$f" ] || fail "${f#"$dest"} is not installed"
done

# The menu entry.
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "KOV's 21!" ] || fail "the entry's name is '$(entry Name)'"
[ "$(entry Categories)" = "Game;CardGame;" ] || fail "the entry's categories are '$(entry Categories)'"
[ "$(entry Icon)" = "$appid" ] || fail "the entry's icon is '$(entry Icon)', not the app id"
exec_line=$(entry Exec)
command=${exec_line%% *}
[ "$(entry TryExec)" = "$command" ] || fail "the entry tries '$(entry TryExec)' but starts '$command'"
# Debian keeps games in /usr/games (/usr/local/games for the local ones), on
# every player's PATH, and nowhere else.
case $command in
/*) binary=$dest$command ;;
*) binary=$root/games/$command ;;
esac
[ "${binary%/*}" = "$root/games" ] || fail "the entry starts '$command', not a game in ${root#"$dest"}/games"
[ -x "$binary" ] || fail "the entry starts '$command', which is not installed (${binary#"$dest"})"
[ ! -e "$root/bin" ] || fail "something is installed in ${root#"$dest"}/bin: $(ls "$root/bin")"
version=$("$binary" --version) || fail "the installed binary does not run"
[[ $version == "kovs21 "* ]] || fail "the installed binary says '$version'"

# The software-centre entry: valid alone, and together with the entry and
# icons it names in the installed tree.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
grep -q "<id>$appid</id>" "$metainfo" || fail "the metainfo's id is not $appid"

# Every icon size a desktop asks for, each a PNG of that size, and no others.
expected=(16 22 24 32 48 64 128 256)
found=$(cd "$root/share/icons/hicolor" && ls -d -- */ | tr -d / | sort -V | tr '\n' ' ')
want=""
for size in "${expected[@]}"; do want+="${size}x${size} "; done
[ "$found" = "$want" ] || fail "icon sizes installed: '$found', expected '$want'"
for size in "${expected[@]}"; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/$appid.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon named $appid"
    header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is not a PNG"
    width=$((16#${header:32:8})) height=$((16#${header:40:8}))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
        fail "the ${size}x${size} icon is ${width}x${height}"
done

# The manual page is the game's, in the section of games ...
title=$(gzip -dc "$manpage" | sed -n 's/^\.TH \([^ ]*\) \([^ ]*\) .*/\1 \2/p')
[ "$title" = "${command^^} 6" ] || fail "the manual page is '$title', not '${command^^} 6'"
# ... renders without a single warning ...
warnings=$(gzip -dc "$manpage" | groff -ww -z -man -Tutf8 2>&1) || fail "groff fails on the manual page"
[ -z "$warnings" ] || fail "groff warns on the manual page: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) ||
    fail "man fails on the manual page"
[ -z "$warnings" ] || fail "man warns on the manual page: $warnings"
# ... and documents each option and variable with the words --help gives it.
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manpage" 2>/dev/null | col -bx)
for section in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^$section\$" <<<"$page" || fail "the manual page has no $section"
done
# One section's text on one line, blanks squeezed.
section() { sed -n "/^$1\$/,/^[A-Z]/{/^[A-Z]/!p}" <<<"$page" | tr -s ' \n' '  '; }
options=$(section OPTIONS)
environment=$(section ENVIRONMENT)
while IFS= read -r line; do
    # "  -h, --help     Show this help and exit." or "  KOVS21_X     What it does."
    [[ $line =~ ^\ \ ([^ ].*[^ ])\ \ +([^ ].*)$ ]] || continue
    names=${BASH_REMATCH[1]} words=${BASH_REMATCH[2]}
    case $names in
    -*) text=$options where=OPTIONS ;;
    *) text=$environment where=ENVIRONMENT ;;
    esac
    for name in ${names//,/ }; do
        [[ $text == *"$name"* ]] || fail "the manual page's $where lacks $name"
    done
    [[ $text == *"$words"* ]] || fail "the manual page's $where lacks '$words' ($names)"
done < <("$binary" --help)

# The installed game, started as the menu entry starts it, loads its synth
# module from the installed tree at its first sound: a spin's beep.
xserver_start || fail "no X server"
app=
at_exit 'kill $app'
"$binary" >"$work/game.log" 2>&1 &
app=$!
window() { visible_window "$1" --pid "$app" --name "KOV's"; }
splash=$(window 312) || fail "the installed game's splash did not come up"
xdotool mousemove --window "$splash" 150 100 click 1
table=$(window 714) || fail "the installed game's table did not come up"
keys "$table" alt+f:1 Return:2 Return:0
slots=$(window 648) || fail "the installed game's slot machine did not come up"
keys "$slots" Return alt+s
module=
for _ in $(seq 100); do
    module=$(grep -o '/[^ ]*kovs21-synth[^ ]*' "/proc/$app/maps" | head -1) && break
    sleep 0.1
done
[ -n "$module" ] || fail "the installed game loaded no synth module at its first beep: $(cat "$work/game.log")"
[[ $module == "$root/"* ]] || fail "the installed game took its synth module from $module, outside the installed tree"
# The manual page names the folder it came from.
named=$(sed -n 's/^ *\([^ ]*\)\/kovs21-synth\.so$/\1/p' <<<"$page")
case $named in /*) named_folder=$dest$named ;; *) named_folder=$root/$named ;; esac
[ "${module%/*}" = "$named_folder" ] || fail "the manual page names ${named:-no folder} for the synth, which came from ${module%/*}"
! grep -q "no music or beeps" "$work/game.log" || fail "the installed game says: $(cat "$work/game.log")"
kill "$app"
wait "$app" 2>/dev/null || true

# Once more, with KOV's Song on a local server of the project's songs/, chosen
# from the MIDI Songs menu: the installed game fetches it through its fetch
# module from the installed tree.
songs_serve "$(dirname "$0")/../../songs" "$work/served" || fail "the song server did not start"
KOVS21_DEALER_SONG_SERVER=http://127.0.0.1:$song_port "$binary" >"$work/game.log" 2>&1 &
app=$!
splash=$(window 312) || fail "the installed game's splash did not come up again"
xdotool mousemove --window "$splash" 150 100 click 1
table=$(window 714) || fail "the installed game's table did not come up again"
! grep -q kovs21-fetch "/proc/$app/maps" || fail "the installed game loaded its fetch module before any song"
keys "$table" alt+o:1 Right:1 Right:1 Right:1 Return:0
for _ in $(seq 100); do
    grep -q "GET /dadeded/song1.mid" "$work/served" && break
    sleep 0.1
done
grep -q "GET /dadeded/song1.mid" "$work/served" ||
    fail "the installed game never asked for KOV's Song: $(cat "$work/game.log")"
module=$(grep -o '/[^ ]*kovs21-fetch[^ ]*' "/proc/$app/maps" | head -1) ||
    fail "the installed game fetched its song without its fetch module"
[[ $module == "$root/"* ]] || fail "the installed game took its fetch module from $module, outside the installed tree"
! grep -q "no songs" "$work/game.log" || fail "the installed game says: $(cat "$work/game.log")"

echo "smoke_install: the game in games/, entry, metainfo, $((${#expected[@]})) icons, manual page, copyright, changelog, synth and fetch modules checked"
