#!/usr/bin/env bash
# Set-up, build, run and test of TAVRO on Debian 12.
#   ./build.sh run    install what is needed, build, start the program
#   ./build.sh test   install what is needed, build, run every test (the Debian
#                     package is built and checked among them), then the
#                     sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)
#                     with its tests and the short fuzzing runs
#   ./build.sh package  install what is needed, build, make the Debian package
#                     (build/package/tavro_*.deb) and check it
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev libqt5serialport5-dev libqt5sql5-sqlite
    qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libsodium-dev libzip-dev sqlite3
    clang libclang-rt-14-dev lld
    python3 iputils-ping ccache
    dpkg-dev desktop-file-utils appstream
)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)
# The normal build's tests spend much of their time waiting on emulated
# boards, the loopback server and the programs they start, so half as many
# again run side by side; the sanitizer build's are bound by the processor.
test_jobs=$(( jobs + jobs / 2 ))

build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
run)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "There is no display to show TAVRO on (DISPLAY and WAYLAND_DISPLAY are not set)."
        echo "Start it on a desktop session, or under a virtual X server:"
        echo "    sudo apt-get install xvfb && xvfb-run -a build/bin/tavro"
        exit 1
    fi
    exec build/bin/tavro
    ;;
test)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$test_jobs")
    # Benchmarks measure the normal build; under the sanitizers they would
    # measure the sanitizers.
    CC=clang CXX=clang++ build build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_FUZZ=ON -DTAVRO_BENCH=OFF
    # Leaks are not looked for in the programs under test; the fuzz runs set
    # their own options and do (tavro_fuzz_leak_checks, cmake/lsan-suppressions.txt).
    (cd build-asan && QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "$jobs")
    ;;
package)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=OFF
    bash cmake/check-package.sh build
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac
