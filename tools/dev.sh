#!/usr/bin/env bash
# Set up, build and run QUIB, or run every test.
#
#   bash tools/dev.sh run [options] [FILE] install what the editor needs, build it, open FILE
#                                          (the demo save when no file is named)
#   bash tools/dev.sh test                 install everything, build, run every test
#   bash tools/dev.sh fuzz [seconds]       run each fuzz target for a bounded time
#   bash tools/dev.sh bench [quib]         the terminal benchmark on a release build (or the given
#                                          program): bytes against an ncursesw anchor, and with
#                                          valgrind installed instructions per key and for the picker
#   bash tools/dev.sh structure            the house's figures: mutable objects at namespace scope in
#                                          each library, and product functions over 80 lines
#
# Everything comes from Debian packages; nothing else is downloaded.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

# What the editor needs to build and run; the tests need the rest as well
# (the fuzz build, the test framework, the terminal emulator library, tmux,
# the manual-page tools, the packaging tools with lintian to check the
# package, and git for the sources' date).
run_packages=(cmake ninja-build g++ libncurses-dev nlohmann-json3-dev)
test_packages=("${run_packages[@]}" clang libclang-rt-dev libgtest-dev libvterm-dev tmux
               groff man-db dpkg-dev file lintian git)
# The benchmark: the terminal emulator library for the frames, ncursesw (in
# libncurses-dev) for the anchor, valgrind for the instruction counts.
bench_packages=("${run_packages[@]}" libvterm-dev valgrind)
# The structure's figures: the symbol tables and the function extents.
structure_packages=("${run_packages[@]}" binutils universal-ctags)

install_missing() {   # install_missing PACKAGE...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then
            sudo=sudo
        else
            echo "Please install these Debian packages first: ${missing[*]}" >&2
            exit 1
        fi
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {   # build <dir> [cmake options]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# True when the quib arguments name a file: a word that is not an option
# (options start with / or -, but /dir/file is a path) and not the value of
# a "/lines N" written apart.
names_file() {
    local value_next=0 w
    for w in "$@"; do
        if [ "$value_next" = 1 ]; then value_next=0; continue; fi
        case "$w" in
        /*/*) return 0 ;;
        [/-]*)
            case "${w,,}" in
            /l | /li | /lin | /line | /lines | -l | -li | -lin | -line | -lines | --lines) value_next=1 ;;
            esac ;;
        *) return 0 ;;
        esac
    done
    return 1
}

demo_save() {
    mkdir -p demo
    if [ ! -f demo/SAVE1.GAM ]; then
        build/mkfixture demo demo/SAVE1.GAM
    fi
}

run_fuzz() {
    local seconds=${1:-20}
    build build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUIB_FUZZ=ON -DQUIB_TESTS=OFF
    local corpus
    for fz in build-fuzz/fuzz_*; do
        [ -x "$fz" ] || continue
        corpus=build-fuzz/corpus/$(basename "$fz")
        mkdir -p "$corpus"
        echo "== $(basename "$fz") for ${seconds}s"
        # New inputs go to the build's corpus; the committed seeds (saves of
        # both layouts) start the run from real files.
        local seeds=tests/fuzz/corpus/$(basename "$fz")
        [ -d "$seeds" ] || seeds=
        "$fz" -seed=1 -max_total_time="$seconds" -max_len=200000 -rss_limit_mb=2048 \
            -artifact_prefix=build-fuzz/ "$corpus" $seeds 2>build-fuzz/"$(basename "$fz")".log \
            || { tail -50 build-fuzz/"$(basename "$fz")".log; return 1; }
    done
}

case "${1:-run}" in
run)
    shift || true
    install_missing "${run_packages[@]}"
    cmake -S . -B build -G Ninja -DQUIB_TESTS=OFF >/dev/null
    if names_file "$@"; then
        cmake --build build -j "$jobs" --target quib
        exec build/quib "$@"
    fi
    cmake --build build -j "$jobs" --target quib mkfixture
    demo_save
    exec build/quib "$@" demo/SAVE1.GAM
    ;;
test)
    install_missing "${test_packages[@]}"
    build build -DQUIB_TESTS=ON
    build build-asan -DQUIB_SANITIZE=ON -DQUIB_TESTS=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build && ctest --output-on-failure -j "$jobs")
    (cd build-asan && ctest --output-on-failure -j "$jobs")
    run_fuzz "${QUIB_FUZZ_SECONDS:-20}"
    echo "All tests passed."
    ;;
fuzz)
    install_missing "${test_packages[@]}"
    run_fuzz "${2:-60}"
    ;;
bench)
    install_missing "${bench_packages[@]}"
    build build-bench -DCMAKE_BUILD_TYPE=Release -DQUIB_TESTS=OFF -DQUIB_BENCH=ON
    command -v valgrind >/dev/null || echo "(valgrind is not installed: bytes only; apt-get install valgrind for instruction counts)"
    build-bench/quibbench "${2:-build-bench/quib}" build-bench/benchanchor --pickers
    ;;
structure)
    install_missing "${structure_packages[@]}"
    build build -DQUIB_TESTS=OFF >/dev/null
    # Objects in .data and .bss (not the read-only-after-load .data.rel.ro,
    # nor the compiler's personality reference): the libraries' mutable
    # state at namespace scope and in function-local statics.
    for lib in app editors grid batch savegame screen base platform; do
        n=$(objdump -t "build/libquib_$lib.a" |
            awk '($4 ~ /^\.(data|bss)/) && ($4 !~ /rel\.ro/) && ($NF !~ /^\./) && ($NF !~ /DW\.ref/)' | wc -l)
        printf '%-9s %3d mutable objects\n' "$lib" "$n"
    done
    echo "functions over 80 lines:"
    ctags --fields=+ne --c++-kinds=f -o - -R app editors grid batch savegame lib platform |
        awk -F'\t' '{n = ""; e = ""; for (i = 4; i <= NF; i++) { if ($i ~ /^line:/) n = substr($i, 6); if ($i ~ /^end:/) e = substr($i, 5) }
                     if (e != "" && e - n + 1 > 80) print "  " e - n + 1, $2, $1 }' | sort -rn
    ;;
*)
    echo "usage: bash tools/dev.sh run|test|fuzz|bench|structure" >&2
    exit 2
    ;;
esac
