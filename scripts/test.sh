#!/usr/bin/env bash
# Sets up the machine, builds and runs the tests.
#   scripts/test.sh           the development configuration (warnings as errors) + the Win32 compile check
#   scripts/test.sh --asan    the address and undefined-behaviour sanitizer configuration
#   scripts/test.sh --tsan    the thread sanitizer on the concurrency tests
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
case "${1:-}" in
--asan) preset=asan ;;
--tsan) preset=tsan ;;
esac

bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --preset "$preset" -j "$(nproc)"

if [ "$preset" = dev ]; then
    bash scripts/check-win32.sh
fi
