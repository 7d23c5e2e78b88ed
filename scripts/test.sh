#!/usr/bin/env bash
# Sets up the machine, builds and runs the tests.
#   scripts/test.sh           the development configuration (warnings as errors), then the Windows tests
#                             and the Windows build
#   scripts/test.sh --windows the Windows tests only: the platform services cross-compiled with
#                             mingw-w64 and run under wine (scripts/test-windows.sh), then the module,
#                             the stand-ins and the simulated host built for Windows and checked
#                             (scripts/build-windows.sh), and the scenarios run in them under wine
#                             (scripts/run-windows-scenarios.sh)
#   scripts/test.sh --asan    the address and undefined-behaviour sanitizer configuration
#   scripts/test.sh --tsan    the thread sanitizer on the concurrency tests
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
case "${1:-}" in
--asan) preset=asan ;;
--tsan) preset=tsan ;;
--windows)
    bash scripts/setup.sh --tests
    bash scripts/test-windows.sh
    bash scripts/build-windows.sh
    exec bash scripts/run-windows-scenarios.sh
    ;;
esac

bash scripts/setup.sh --tests
# The sample run switches the tests and benchmarks off in the shared build folder; they are back on here.
build_options=(-DVEXA_BUILD_TESTS=ON)
[ "$preset" = dev ] && build_options+=(-DVEXA_BUILD_BENCH=ON)
cmake --preset "$preset" "${build_options[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --preset "$preset" -j "$(nproc)"

if [ "$preset" = dev ]; then
    bash scripts/test-windows.sh
    bash scripts/build-windows.sh
    bash scripts/run-windows-scenarios.sh
fi
