#!/usr/bin/env bash
# Builds the Windows x64 Quillscope.vst3 on this Debian machine with MinGW-w64:
# installs the Debian packages it needs, cross-builds the static image libraries
# into the build tree, then configures and builds the plug-in and its module check
# from the same CMake project as the Linux build.
#
# Usage: scripts/build-windows.sh [build-dir]        (default: build-win)
# Result: <build-dir>/Quillscope_artefacts/Release/VST3/Quillscope.vst3
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build-win}")
jobs=${JOBS:-$(nproc)}

phase_start=$SECONDS
phase() {
    echo "== $1: $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

./scripts/setup.sh \
    cmake make pkg-config dpkg-dev \
    juce-modules-source \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm \
    wine64 xvfb xauth
phase "packages"

toolchain=cmake/toolchains/mingw-w64-x86_64.cmake
JOBS=$jobs cmake/windows/build-third-party.sh "$build/third-party" "$toolchain"
phase "libjpeg-turbo and libpng"

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_BENCH=OFF \
    -DQV_WINDOWS_THIRD_PARTY="$build/third-party/prefix"
phase "configure"

cmake --build "$build" -j "$jobs"
phase "build"

echo "Windows module: $build/Quillscope_artefacts/Release/VST3/Quillscope.vst3"
