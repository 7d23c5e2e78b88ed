#!/usr/bin/env bash
# Cross-compiles the Windows implementations of the add-on's platform services and of the simulated host's
# operating-system seams with their tests (tests/windows) and runs the test programs (test_platform,
# test_simos) under wine, in a private wine prefix inside the build folder, without a display. Extra
# arguments go to each test program (e.g. --gtest_filter=Win32*). Each program's summary ends its part of
# the output; the exit status is the first failing program's, else 0.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
for tool in x86_64-w64-mingw32-g++-posix cmake ninja; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "test-windows: $tool not found (scripts/setup.sh --tests installs it)" >&2
        exit 1
    fi
done
. scripts/wine-env.sh test-windows

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || {
    cat "$build/build.log" >&2
    echo "test-windows: the Windows build failed" >&2
    exit 1
}

# A prefix of our own, made on first use.
export WINEPREFIX="$PWD/$build/wineprefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "test-windows: making the wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    "$wineserver" -w
fi

status=0
for program in test_platform test_simos; do
    result=0
    "$wine" "$build/$program.exe" "$@" 2>"$build/wine-stderr-$program.log" || result=$?
    "$wineserver" -w >/dev/null 2>&1 || true
    # Test failures end with the summary; anything else (a crash, a missing DLL) shows wine's messages.
    if [ "$result" -gt 1 ]; then
        cat "$build/wine-stderr-$program.log" >&2
    fi
    if [ "$status" -eq 0 ]; then
        status=$result
    fi
done
exit "$status"
