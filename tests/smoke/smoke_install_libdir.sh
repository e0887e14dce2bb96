#!/usr/bin/env bash
# The modules' one folder under a packager's libdir: absolute, as Fedora's and
# openSUSE's packagers give it (/usr/lib64), or Debian's multiarch one
# (lib/x86_64-linux-gnu). A scratch build configured so installs the synth and
# fetch modules and the manual page; the folder the game is compiled to search
# (KOV_MODULE_DIR, from the game's folder) must lead to the modules, and the
# manual page must name the folder they are in. (The whole game is not built
# again for it: smoke_install runs the whole game from its install, and shows
# that it finds its modules by that folder.)
#
#   smoke_install_libdir.sh SOURCE_DIR LIBDIR
set -euo pipefail
source_dir=$1 libdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "smoke_install_libdir: $libdir: $*"; exit 1; }

build=$work/build dest=$work/dest prefix=/usr/local
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_INSTALL_PREFIX=$prefix \
    -DCMAKE_INSTALL_LIBDIR="$libdir" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the configure step failed"; }
nice cmake --build "$build" --target kovs21-synth kovs21-fetch kov_compressed >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log"; fail "the build failed"; }
for part in src/net src/sound/synth data; do
    DESTDIR=$dest cmake -DCMAKE_INSTALL_LOCAL_ONLY=ON -P "$build/$part/cmake_install.cmake" >/dev/null
done

# Where the modules went.
synth=$(cd "$dest" && find . -name kovs21-synth.so -printf '/%P\n')
[ "$(wc -l <<<"$synth")" = 1 ] && [ -n "$synth" ] || fail "kovs21-synth.so is installed at: '$synth'"
folder=${synth%/*}
[ -f "$dest$folder/kovs21-fetch.so" ] || fail "kovs21-fetch.so is not beside the synth in $folder"
case $libdir in
/*) [ "$folder" = "$libdir/games/kovs21" ] || fail "the modules are in $folder, not in $libdir/games/kovs21" ;;
*) [ "$folder" = "$prefix/$libdir/games/kovs21" ] || fail "the modules are in $folder, not in $prefix/$libdir/games/kovs21" ;;
esac

# The game's search, from the folder the game is installed in, finds them.
search=$(python3 - "$build/compile_commands.json" <<'PY'
import json, re, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("/modulefiles.cpp"):
        print(re.search(r'KOV_MODULE_DIR=\\"([^\\]*)\\"', entry["command"]).group(1))
        break
PY
)
[ -n "$search" ] || fail "no KOV_MODULE_DIR in the compile command of modulefiles.cpp"
found=$(realpath -m -s "$dest$prefix/games/$search")
[ "$found" = "$dest$folder" ] || fail "the game, in $prefix/games, looks for its modules in ${found#"$dest"} ($search)"

# The manual page names that folder: as installed under the game's own
# folder (relative), or as it stands (absolute).
page=$(gzip -dc "$dest$prefix/share/man/man6/kovs21.6.gz" | LC_ALL=C.UTF-8 MANWIDTH=200 man -l - 2>/dev/null | col -bx)
named=$(sed -n 's/^ *\([^ ]*\)\/kovs21-synth\.so$/\1/p' <<<"$page")
case $named in
/*) [ "$named" = "$folder" ] || fail "the manual page says the modules are in $named, not $folder" ;;
*) [ "$prefix/$named" = "$folder" ] || fail "the manual page says the modules are in $named (of the prefix), not $folder" ;;
esac
# And the words beside it: a relative folder is under the folder the game
# was installed in, an absolute one stands as it is.
words=$(sed -n '/\/kovs21-synth\.so$/,/^ *$/p' <<<"$page" | sed 1d | tr -s ' \n' ' ')
case $libdir in
/*) grep -q "under the folder" <<<"$words" && fail "the manual page puts the absolute folder $named under another: $words" ;;
*) grep -q "under the folder the game was installed in" <<<"$words" ||
    fail "the manual page does not say $named is under the folder the game was installed in: $words" ;;
esac
warnings=$(gzip -dc "$dest$prefix/share/man/man6/kovs21.6.gz" | groff -ww -z -man -Tutf8 2>&1) || fail "groff fails on the manual page"
[ -z "$warnings" ] || fail "groff warns on the manual page: $warnings"

echo "smoke_install_libdir: $libdir: the modules in $folder, found by the game from $prefix/games ($search), named by the manual page ($named:$words)"
