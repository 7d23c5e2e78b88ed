#!/usr/bin/env bash
# Builds the add-on for its own platform: the libraries cross-built for 64-bit Windows
# (scripts/windows-deps.sh), then the module vexac_28_en.apx, the host SDK stand-in's DLL, the renderer
# stand-in vexaplugin.dll and the simulated host vexac-sim.exe with mingw-w64, warnings as errors, laid
# out in build/windows-module/bin as the host's installation is (docs/architecture.md), and checks what
# came out (scripts/check-windows-binaries.sh). scripts/run-windows-scenarios.sh runs the scenarios in it.
#   scripts/build-windows.sh [TARGET...]   the targets to build (default: all four)
# Needs the packages of scripts/setup.sh --windows.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows-module
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(vexac_addon vexahost vexaplugin vexac-sim)

bash scripts/windows-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$PWD/build/windows-deps/prefix" \
        -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=OFF -DVEXA_WERROR=ON >"$build.configure.log" 2>&1 || {
        cat "$build.configure.log" >&2
        echo "build-windows: configuring the Windows build failed" >&2
        exit 1
    }
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
bash scripts/check-windows-binaries.sh "$build/bin"
