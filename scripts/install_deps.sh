#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config python3
    qtbase5-dev qtbase5-dev-tools zlib1g-dev libjpeg62-turbo-dev libx11-dev libqt5svg5
    clang-14 libclang-rt-14-dev
    libbenchmark-dev libsqlite3-dev libjemalloc-dev fonts-dejavu-core libhttp-parser-dev
    poppler-utils
    xvfb xauth x11-utils imagemagick
    chromium nodejs
    qtmultimedia5-dev libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    gstreamer1.0-libav gstreamer1.0-tools
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
