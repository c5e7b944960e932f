#!/usr/bin/env bash
# Set up, build and run QUIB, or run every test.
#
#   bash tools/dev.sh run [quib options]   install what is missing, build, open the demo save
#   bash tools/dev.sh test                 install what is missing, build, run every test
#   bash tools/dev.sh fuzz [seconds]       run each fuzz target for a bounded time
#   bash tools/dev.sh bench [quib]         the terminal benchmark on a release build (or the given
#                                          program): bytes against an ncursesw anchor, and with
#                                          valgrind installed instructions per key and for the picker
#
# Everything comes from Debian packages; nothing else is downloaded.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(cmake ninja-build g++ clang libclang-rt-dev libncurses-dev libgtest-dev libvterm-dev nlohmann-json3-dev tmux)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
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
    install_missing
    build build
    demo_save
    exec build/quib "$@" demo/SAVE1.GAM
    ;;
test)
    install_missing
    build build
    build build-asan -DQUIB_SANITIZE=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build && ctest --output-on-failure -j "$jobs")
    (cd build-asan && ctest --output-on-failure -j "$jobs")
    run_fuzz "${QUIB_FUZZ_SECONDS:-20}"
    echo "All tests passed."
    ;;
fuzz)
    install_missing
    run_fuzz "${2:-60}"
    ;;
bench)
    install_missing
    build build-bench -DCMAKE_BUILD_TYPE=Release -DQUIB_TESTS=OFF -DQUIB_BENCH=ON
    command -v valgrind >/dev/null || echo "(valgrind is not installed: bytes only; apt-get install valgrind for instruction counts)"
    build-bench/quibbench "${2:-build-bench/quib}" build-bench/benchanchor --pickers
    ;;
*)
    echo "usage: bash tools/dev.sh run|test|fuzz|bench" >&2
    exit 2
    ;;
esac
