#!/usr/bin/env bash
# The package depends on the Debian package that installs the soundfont the
# build is configured with (KOV_SOUNDFONT), whichever that is. Configures the
# game afresh with other files for a soundfont: one another package installs
# (for an architecture of its own), and one no package does, which the
# package then does without, and the configure step says so.
set -euo pipefail
source=$1 build=$2 soundfont=$3

fail() { echo "smoke_package_soundfont: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Depends line of the package a build makes.
depends() { sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }

# Configures the game into $work/NAME with the soundfont FILE.
configure() {
    cmake -S "$source" -B "$work/$1" -G Ninja -DKOV_SOUNDFONT="$2" >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log"; fail "the game does not configure with the soundfont $2"; }
}

# This build: its soundfont's package first, then what the game needs besides.
owner=$(dpkg-query --search "$soundfont" | sed -n "s|^\([^:,]*\).*: $soundfont\$|\1|p")
[ -n "$owner" ] || fail "no package installs this build's soundfont $soundfont"
own=$(depends "$build")
rest=${own#"$owner, "}
[ "$rest" != "$own" ] || fail "the package depends on '$own', not first on $owner"

# A file of the C library, which dpkg names with its architecture ("libc6:amd64").
arch=$(dpkg --print-architecture)
files=$(dpkg-query --listfiles "libc6:$arch")
libc=$(grep -m1 '/libc\.so\.6$' <<<"$files")
configure libc "$libc"
[ "$(depends "$work/libc")" = "libc6, $rest" ] ||
    fail "with $libc for a soundfont the package depends on '$(depends "$work/libc")'"

# A soundfont of the player's own.
homemade=$work/homemade.sf2
: >"$homemade"
configure homemade "$homemade"
[ "$(depends "$work/homemade")" = "$rest" ] ||
    fail "with a soundfont no package installs the package depends on '$(depends "$work/homemade")'"
tr -s ' \n' '  ' <"$work/homemade.log" | grep -q "No Debian package installs the soundfont $homemade" ||
    fail "configuring with a soundfont no package installs says nothing of it"

echo "smoke_package_soundfont: the package follows the soundfont: $owner, libc6, or none"
