#!/usr/bin/env bash
# Installing: `cmake --install` into a prefix, the bash completion it
# installs, and the Debian package built by CPack: lintian finds no error or
# warning in it, and it is installed into and removed from a scratch dpkg root.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d /tmp/quib-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# What both get; what cmake --install alone puts in (the documents under
# their own names); what the package alone has (the names Debian wants).
common=(bin/quib share/man/man1/quib.1.gz share/doc/quib/README.md
        share/bash-completion/completions/quib)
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

# The bash completion, driven as bash drives it: COMP_WORDS and COMP_CWORD
# set, then the function that `complete -p quib` names called.
#   complete_in DIR WORD...   prints what completing the last WORD of
#                             "quib WORD..." in DIR offers, sorted
completion=$work/prefix/share/bash-completion/completions/quib
complete_in() {
    local dir=$1
    shift
    (cd "$dir" && bash --norc --noprofile -c '
        source "$1" || exit 3
        shift
        fn=$(complete -p quib 2>/dev/null | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
        [ -n "$fn" ] || { echo "no completion for quib" >&2; exit 3; }
        COMP_WORDS=(quib "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        "$fn" quib "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$completion" "$@") | sort
}
lines() { printf '%s\n' "$@" | sort; }
# expect_completion "WHAT" EXPECTED -- WORD...: completing offers exactly EXPECTED.
expect_completion() {
    local what=$1 expected=() got
    shift
    while [ "$1" != -- ]; do expected+=("$1"); shift; done
    shift
    got=$(complete_in "$saves" "$@") || fail "completion of $what: the completion did not run"
    [ "$got" = "$(lines "${expected[@]}")" ] \
        || fail "completion of $what: offers [$(echo $got)], not [${expected[*]}]"
}
saves=$work/saves
mkdir -p "$saves/games" "$saves/Old saves"
: >"$saves/SAVE1.GAM"; : >"$saves/save2.gam"; : >"$saves/SAVE1.BAK"; : >"$saves/notes.txt"
: >"$saves/games/save3.Gam"; : >"$saves/games/readme"
offered=$(complete_in "$saves" --) || fail "completion of --: the completion did not run"
for o in --help --csv --json --version --lines= --no-mouse --diff --dump --versions --apply --set --where --dry-run --fields --check; do
    grep -q -x -F -e "$o" <<<"$offered" || fail "completion of --: no $o in [$(echo $offered)]"
done
! grep -q -i gam <<<"$offered" || fail "completion of --: offers files: $(echo $offered)"
expect_completion "--cs" --csv -- --cs
expect_completion "/OL (letter case)" /old -- /OL
expect_completion "a save file" SAVE1.GAM SAVE1.BAK save2.gam games "Old saves" -- ""
expect_completion "a file after --diff" save2.gam -- --diff SAVE1.GAM s
expect_completion "a save in a directory" games/save3.Gam -- games/
expect_completion "--lines= (split at =)" 25 28 50 -- --lines =
expect_completion "--lines=2 (split at =)" 25 28 -- /lines = 2
expect_completion "--lines=5" --lines=50 -- --lines=5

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
