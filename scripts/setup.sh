#!/usr/bin/env bash
# Installs what the build and the tests need, if anything is missing. Quiet when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    libsdl2-dev libpixman-1-dev libfreetype-dev libpng-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth xdotool x11-apps imagemagick xclip libx11-dev
    # The input-to-picture benchmark presses keys through the X server and watches the window.
    libxtst-dev libxdamage-dev
    # The fuzz build: clang, and libFuzzer's runtime (only recommended by clang-14, so named).
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
