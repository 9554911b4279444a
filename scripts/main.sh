#!/usr/bin/env bash
# Set-up and main job: installs the Debian packages, builds the Release bundle,
# installs it into the per-user VST3 folder, loads the installed bundle as a
# host would and prints what the host sees, then writes a picture of the editor.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target Quillscope_VST3 qv_hostinfo quillscope-snapshot

destination="$HOME/.vst3"
mkdir -p "$destination"
rm -rf "$destination/Quillscope.vst3"
cp -R build/release/Quillscope_artefacts/Release/VST3/Quillscope.vst3 "$destination/"
echo "Installed $destination/Quillscope.vst3"
echo

build/release/tools/hostinfo/qv_hostinfo "$destination/Quillscope.vst3"

picture="$PWD/build/release/quillscope-editor.png"
build/release/tools/snapshot/quillscope-snapshot --out "$picture" --width 1000 --height 580
echo
echo "Picture of the editor with a test signal: $picture"
