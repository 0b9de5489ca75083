#!/usr/bin/env bash
# Installs the Debian packages Pramek needs, then configures and builds it in ./build.
# Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev zstd unicode-data
          libzip-dev libpugixml-dev libreoffice-writer-nogui poppler-utils
          qt6-base-dev libqt6test6 qt6-base-dev-tools xvfb xauth fonts-noto-cjk
          wordnet-base libhangul-data
          # the Python package, its tests and the Dask scale-out (Debian's /usr/bin/python3)
          pybind11-dev python3-dev python3-pytest python3-dask python3-distributed
          python3-psutil python3-pip python3-venv python3-setuptools python3-wheel)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
