#!/usr/bin/env bash
# Installing: `cmake --install` into a prefix, and the Debian package built
# by CPack: lintian finds no error or warning in it, and it is installed into
# and removed from a scratch dpkg root.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d /tmp/quib-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# What both get; what cmake --install alone puts in (the documents under
# their own names); what the package alone has (the names Debian wants).
common=(bin/quib share/man/man1/quib.1.gz share/doc/quib/README.md)
files=("${common[@]}" share/doc/quib/CHANGELOG.md share/doc/quib/LICENSE)
deb_files=("${common[@]}" share/doc/quib/copyright share/doc/quib/changelog.gz
           share/doc/quib/changelog.Debian.gz share/lintian/overrides/quib)
# only_these DIR FILE...: DIR holds no file but these.
only_these() {
    local dir=$1
    shift
    (cd "$dir" && find . -type f | sort | grep -v -x -F "$(printf './%s\n' "$@")" || true)
}

# cmake --install: every file, and a working program and manual page.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${files[@]}"; do [ -f "$work/prefix/$f" ] || fail "not installed: $f"; done
[ "$("$work/prefix/bin/quib" --version)" = "quib $version" ] || fail "installed quib --version"
MANWIDTH=80 man -l "$work/prefix/share/man/man1/quib.1.gz" | grep -q "full-screen editor for Korvane" \
    || fail "installed manual page does not render"
# Only the editor is installed.
extra=$(only_these "$work/prefix" "${files[@]}")
[ -z "$extra" ] || fail "installed more than the editor: $extra"

# The package: its files under /usr and the run-time dependencies of the
# libraries the editor links.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/quib_"$version"-*_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = quib ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libtinfo6; do
    [[ "$depends" == *"$lib "* || "$depends" == *"$lib" ]] || fail "Depends lacks $lib: $depends"
done
listing=$(dpkg-deb -c "$deb")
for f in "${deb_files[@]}"; do
    grep -q " \./usr/$f\$" <<<"$listing" || fail "package lacks /usr/$f"
done
# Nothing but the editor's files, and the copyright file carries the licence
# of LICENSE (as cmake --install put it in place) word for word.
dpkg-deb -x "$deb" "$work/unpacked"
extra=$(only_these "$work/unpacked/usr" "${deb_files[@]}")
[ -z "$extra" ] || fail "the package holds more than the editor: $extra"
licence=$(sed -n '/^ Permission/,$p' "$work/unpacked/usr/share/doc/quib/copyright" \
          | sed -e 's/^ //' -e 's/^\.$//')
[ "$licence" = "$(sed -n '/^Permission/,$p' "$work/prefix/share/doc/quib/LICENSE")" ] \
    || fail "the copyright file's licence is not LICENSE's"

# lintian: no error and no warning.  It exits 2 when it finds tags of the
# --fail-on levels and 1 when it could not check the package.
if command -v lintian >/dev/null; then
    rc=0
    report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || rc=$?
    [ "$rc" -ne 1 ] || { echo "$report"; fail "lintian could not check the package"; }
    bad=$(grep -E '^[EW]: ' <<<"$report" || true)
    [ -z "$bad" ] && [ "$rc" -eq 0 ] || fail "lintian (status $rc):"$'\n'"${bad:-$report}"
else
    echo "SKIP: lintian is not installed (apt-get install lintian); the package was not checked by it"
fi

# dpkg installs it and removes it without leaving a file behind.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root has no other package, so dependencies are not checked.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless -i "$deb" \
    >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
for f in "${deb_files[@]}"; do [ -f "$root/usr/$f" ] || fail "dpkg did not install /usr/$f"; done
[ "$("$root/usr/bin/quib" -V)" = "quib $version" ] || fail "packaged quib -V"
dpkg --root="$root" --force-not-root --force-script-chrootless -r quib \
    >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(find "$root/usr" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "package test passed"
