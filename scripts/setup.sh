#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: quiet when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libspdlog-dev libfmt-dev libcurl4-openssl-dev nlohmann-json3-dev libboost-dev
  libtinyxml-dev libzip-dev libpng-dev libdeflate-dev libtbb-dev uuid-dev libassimp-dev
  libtinygltf-dev libstb-dev libcpp-httplib-dev libgtest-dev libgmock-dev
  libbenchmark-dev g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix googletest wine64 wine unzip zip
  zipcmp zipmerge ziptool xdg-utils locales
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with some Node.js installations and as a package of its own with Debian's.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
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
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi

# three.js for the renderer stand-in's preview page, at the version package-lock.json pins, into a
# git-ignored node_modules folder (the stand-in serves it itself).
preview="$(cd "$(dirname "$0")/.." && pwd)/renderer_standin/preview"
if [ ! -f "$preview/node_modules/three/package.json" ]; then
  echo "Installing three.js for the preview page"
  (cd "$preview" && npm ci --no-audit --no-fund --silent >/dev/null)
fi
