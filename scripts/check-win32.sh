#!/usr/bin/env bash
# Cross-compiles the Windows implementation of the platform services with mingw-w64, so a change that
# breaks the Windows build fails here although the Linux build never compiles it. The Windows build is
# platform_win32.cpp plus the portable platform sources (platform_common.cpp, platform_unicode.cpp);
# the POSIX files (platform_posix*.cpp, platform_registry_store.cpp) are left out. The objects are then
# linked into a DLL together with a driver that takes the address of every declared service, so a
# service declared in platform.hpp but missing on Windows fails too.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
FLAGS=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -I src/Src)
SOURCES=(src/Src/util/platform_win32.cpp src/Src/util/platform_common.cpp src/Src/util/platform_unicode.cpp)

if ! command -v "$CXX" >/dev/null 2>&1; then
    echo "check-win32: $CXX not found (Debian package g++-mingw-w64-x86-64)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

objects=()
for source in "${SOURCES[@]}"; do
    object="$work/$(basename "${source%.cpp}").o"
    "$CXX" "${FLAGS[@]}" -c "$source" -o "$object"
    objects+=("$object")
done

cat >"$work/every_service.cpp" <<'CPP'
#include "util/platform.hpp"

// Referenced from an exported table, so the linker must resolve every service.
extern "C" __declspec(dllexport) const void* const platformServices[] = {
    reinterpret_cast<const void*>(&platform::roamingAppDataFolder),
    reinterpret_cast<const void*>(&platform::localAppDataFolder),
    reinterpret_cast<const void*>(&platform::newGuid),
    reinterpret_cast<const void*>(&platform::guidToString),
    reinterpret_cast<const void*>(&platform::canReadAndWrite),
    reinterpret_cast<const void*>(&platform::createPrivateFolder),
    reinterpret_cast<const void*>(&platform::executablePath),
    reinterpret_cast<const void*>(&platform::loadLibrary),
    reinterpret_cast<const void*>(&platform::findSymbol),
    reinterpret_cast<const void*>(&platform::openWebAddress),
    reinterpret_cast<const void*>(&platform::isWebAddress),
    reinterpret_cast<const void*>(&platform::utf16ToUtf8),
    reinterpret_cast<const void*>(&platform::utf8ToUtf16),
    reinterpret_cast<const void*>(&platform::utf16ToNarrow),
    reinterpret_cast<const void*>(&platform::narrowToUtf16),
    reinterpret_cast<const void*>(&platform::registry::keyExists),
    reinterpret_cast<const void*>(&platform::registry::createKey),
    reinterpret_cast<const void*>(&platform::registry::readString),
    reinterpret_cast<const void*>(&platform::registry::writeString),
};
CPP
"$CXX" "${FLAGS[@]}" -c "$work/every_service.cpp" -o "$work/every_service.o"
"$CXX" -shared -o "$work/platform_check.dll" "$work/every_service.o" "${objects[@]}" \
    -static-libgcc -static-libstdc++ -lshell32 -lole32 -ladvapi32

echo "check-win32: platform services compile and link for Windows"
