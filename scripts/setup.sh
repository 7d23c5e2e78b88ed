#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: quiet when all are present.
#   scripts/setup.sh            what building and running the simulated host needs (the sample run)
#   scripts/setup.sh --preview  that, and three.js for the renderer stand-in's preview page
#   scripts/setup.sh --snapshot that, and Chromium for pictures of the preview page
#   scripts/setup.sh --windows  that, and the Windows cross-compiler, wine and what
#                               scripts/windows-deps.sh needs to cross-build the libraries
#   scripts/setup.sh --tests    everything the tests need as well: the test libraries, the Windows
#                               packages of --windows, Chromium, the glTF validator
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"

packages=(
  build-essential cmake ninja-build pkg-config
  libspdlog-dev libfmt-dev libcurl4-openssl-dev nlohmann-json3-dev libboost-dev
  libtinyxml-dev libzip-dev libpng-dev libdeflate-dev libtbb-dev uuid-dev libassimp-dev
  libstb-dev libcpp-httplib-dev
  # libzip's CMake package names its three programs, which Debian ships as packages of their own:
  # find_package(libzip) fails without them.
  zipcmp zipmerge ziptool
)
# The Windows cross-compiler (POSIX threads) and wine; Debian's zlib for mingw, and dpkg-dev for the
# source packages that scripts/windows-deps.sh cross-builds the other libraries from.
windows_packages=(
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 wine
  libz-mingw-w64-dev dpkg-dev make patch
)
case "$mode" in
"" | --preview | --snapshot | --windows | --tests) ;;
*) echo "setup: unknown option $mode (--preview, --snapshot, --windows or --tests)" >&2; exit 2 ;;
esac
# three.js (and so npm) is for the preview page.
preview=0
case "$mode" in --preview | --snapshot | --tests) preview=1 ;; esac
if [ "$mode" = --snapshot ]; then
  packages+=(chromium)
fi
if [ "$mode" = --windows ] || [ "$mode" = --tests ]; then
  packages+=("${windows_packages[@]}")
fi
if [ "$mode" = --tests ]; then
  packages+=(
    clang-format libtinygltf-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
    unzip zip xdg-utils chromium locales
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with some Node.js installations and as a package of its own with Debian's.
if [ "$preview" -eq 1 ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale with a decimal comma, for the tests that check that numbers sent to the renderer and the
# analytics services do not follow the process locale.
if [ "$mode" = --tests ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi

# npm packages at the versions their package-lock.json pins, into git-ignored node_modules folders:
# three.js for the preview page (the stand-in serves it itself), the glTF validator for the tests.
if [ "$preview" -eq 1 ]; then
  bash "$root/scripts/npm-install.sh" "$root/renderer_standin/preview" three "three.js for the preview page"
fi
if [ "$mode" = --tests ]; then
  bash "$root/scripts/npm-install.sh" "$root/tests/gltf-validator" gltf-validator "the glTF validator"
fi
