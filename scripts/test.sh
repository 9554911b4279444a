#!/usr/bin/env bash
# Builds what the tests need and runs every test suite:
#  1. Release build: unit tests, host-level tests of the built bundle, tools;
#  2. the benchmarks, once each in smoke mode, so that they keep working;
#  3. sanitizer builds (AddressSanitizer + UndefinedBehaviorSanitizer with fuzzing,
#     ThreadSanitizer);
#  4. the Windows x64 cross build, checked under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

# Rebuilds on the same machine reuse what an earlier run compiled, also from
# another clone: paths below the tree are hashed relative to it.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

started=$SECONDS
stage() {
    printf '\n==== %s (at %d s)\n' "$1" $((SECONDS - started))
}

jobs=$(nproc)

stage "Release build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON
cmake --build build/release -j "$jobs"

stage "Unit and host-level tests"
ctest --test-dir build/release --output-on-failure -j "$jobs"

stage "Benchmarks, smoke mode"
./scripts/bench.sh --smoke --build-dir build/release

stage "Sanitizers and fuzzing"
./scripts/test-reliability.sh

stage "Windows x64"
./scripts/test-windows.sh

stage "All test suites passed"
