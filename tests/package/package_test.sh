#!/usr/bin/env bash
# Installing: `cmake --install` into a prefix, and the Debian package built
# by CPack, installed into and removed from a scratch dpkg root.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d /tmp/quib-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
files=(bin/quib share/man/man1/quib.1 share/doc/quib/README.md share/doc/quib/CHANGELOG.md
       share/doc/quib/LICENSE)

# cmake --install: every file, and a working program and manual page.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${files[@]}"; do [ -f "$work/prefix/$f" ] || fail "not installed: $f"; done
[ "$("$work/prefix/bin/quib" --version)" = "quib $version" ] || fail "installed quib --version"
MANWIDTH=80 man -l "$work/prefix/share/man/man1/quib.1" | grep -q "full-screen editor for Korvane" \
    || fail "installed manual page does not render"
# Only the editor is installed.
extra=$(cd "$work/prefix" && find . -type f | sort | grep -v -x -F "$(printf './%s\n' "${files[@]}")" || true)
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
for f in "${files[@]}"; do
    grep -q " \./usr/$f\$" <<<"$listing" || fail "package lacks /usr/$f"
done

# dpkg installs it and removes it without leaving a file behind.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The scratch root has no other package, so dependencies are not checked.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless -i "$deb" \
    >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
for f in "${files[@]}"; do [ -f "$root/usr/$f" ] || fail "dpkg did not install /usr/$f"; done
[ "$("$root/usr/bin/quib" -V)" = "quib $version" ] || fail "packaged quib -V"
dpkg --root="$root" --force-not-root --force-script-chrootless -r quib \
    >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(find "$root/usr" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "package test passed"
