#!/usr/bin/env bash
# Builds the Debian package as `make package` does, into a scratch folder, and
# checks it as Debian would: lintian reports no error, no warning and no
# missing hardening, and the changelog's newest entry is the package's version.
set -euo pipefail
build=$1

fail() { echo "smoke_package: $*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack cannot build the package"; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}

# Errors and warnings are what Debian refuses; the hardening tags are only
# information, so they show with --display-info alone.
status=0
report=$(lintian --display-info "$deb" 2>&1) || status=$?
echo "$report"
refused=$(grep -E '^[EW]: |hardening-no-' <<<"$report" || true)
[ -z "$refused" ] || fail "lintian refuses the package: $refused"
[ $status -eq 0 ] || fail "lintian ends with status $status"

# The changelog says what this version brought.
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/kovs21/changelog.gz | gzip -dc >"$work/changelog"
newest=$(dpkg-parsechangelog --file "$work/changelog" --show-field Version)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the package is $version"

echo "smoke_package: $(basename "$deb") passes lintian, its changelog is at $version"
