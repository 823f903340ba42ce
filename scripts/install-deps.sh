#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test Brevant EQ.
# Safe to run again: apt-get and npm skip what is already there.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config git
    clang llvm libclang-rt-dev
    juce-modules-source juce-tools
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtk-3-dev libcurl4-gnutls-dev libexpat1-dev
    xvfb xauth x11-utils xdotool imagemagick
    python3 python3-pil python3-numpy ccache
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update
    $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
