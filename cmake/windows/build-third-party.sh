#!/usr/bin/env bash
# Cross-builds the image libraries that Debian's JUCE expects from the system
# (libjpeg-turbo and libpng) as static Windows x64 libraries, from Debian's own
# source packages, into a prefix inside the build tree. zlib comes ready-made
# from libz-mingw-w64-dev. Nothing is installed into the system.
#
# Usage: build-third-party.sh <work-dir> <toolchain-file>
# Leaves headers and static libraries in <work-dir>/prefix.
set -euo pipefail

work=$(realpath -m "$1")
toolchain=$(realpath "$2")
jobs=${JOBS:-$(nproc)}
prefix="$work/prefix"
stamp="$prefix/.complete"

if [[ -f "$stamp" ]]; then
    exit 0
fi

mkdir -p "$work/src" "$prefix"

# A private apt state that knows the system's Debian mirrors as deb-src entries,
# so that `apt-get source` works without touching /etc/apt.
fetch_sources() {
    local apt="$work/apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    # Only the main archive: the security archive's index may name versions
    # whose sources its mirror does not carry.
    : > "$apt/sources.list"
    if [[ -f /etc/apt/sources.list ]]; then
        grep -E '^[[:space:]]*deb[[:space:]].*/debian/?[[:space:]]' /etc/apt/sources.list |
            sed 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$apt/sources.list" || true
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /URIs:[^\n]*debian/ && !/debian-security/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            "$f" > "$apt/sources.list.d/$(basename "$f")"
    done

    local opts=(
        -o "Dir::Etc::SourceList=$apt/sources.list"
        -o "Dir::Etc::SourceParts=$apt/sources.list.d"
        -o "Dir::State::Lists=$apt/lists"
        -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=root"
        -qq
    )
    apt-get "${opts[@]}" update
    (cd "$work/src" && apt-get "${opts[@]}" source libjpeg-turbo libpng1.6 > "$work/apt-source.log")
}

# Configures, builds and installs one unpacked source package into the prefix;
# leaves its source folder in $source_dir.
cmake_build() {
    local name=$1
    shift
    source_dir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n 1)
    [[ -n "$source_dir" ]] || { echo "source of $name not found in $work/src" >&2; exit 1; }

    local log="$work/build-$name.log"
    if ! {
        cmake -S "$source_dir" -B "$work/build-$name" -G "Unix Makefiles" \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
            "$@" &&
            cmake --build "$work/build-$name" -j "$jobs" &&
            cmake --install "$work/build-$name"
    } > "$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "building $name failed; its whole log is $log" >&2
        exit 1
    fi
}

if ! compgen -G "$work/src/libjpeg-turbo-*/" > /dev/null || ! compgen -G "$work/src/libpng1.6-*/" > /dev/null; then
    fetch_sources
fi

cmake_build libjpeg-turbo \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    -DCMAKE_ASM_NASM_COMPILER=nasm
# JUCE defines JPEG_INTERNALS, which makes jpeglib.h include jpegint.h; Debian's
# dev package installs it beside jpeglib.h, and so do we.
cp "$source_dir/jpegint.h" "$prefix/include/"

cmake_build libpng1.6 \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a

touch "$stamp"
