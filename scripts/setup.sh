#!/usr/bin/env bash
# Installs every Debian package the project needs, or only those named as arguments
# (the Windows cross build names its own).
set -euo pipefail

packages=("$@")
((${#packages[@]})) || packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libgtest-dev libbenchmark-dev libebur128-dev libfftw3-dev
    xvfb xauth fonts-dejavu-core
    clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
