#!/usr/bin/env bash
# Reliability stages, with Debian's clang:
#  1. one AddressSanitizer + UndefinedBehaviorSanitizer build of the library, the
#     VST3 bundle, every test program and the two fuzz targets; CTest then runs the
#     unit, host-level and reliability tests and fuzzes each target for a bounded
#     time (QV_FUZZ_SECONDS, 60 by default);
#  2. a ThreadSanitizer build of the library and the concurrency test alone, which
#     then runs.
# Any sanitizer report, any leak and any report of JUCE's leak detector fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${QV_FUZZ_SECONDS:-60}
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Sanitize)

# Set before building too: test discovery runs the test programs.
source scripts/sanitizer-options.sh

started=$SECONDS
stage() {
    printf '\n== %s (at %d s)\n' "$1" $((SECONDS - started))
}

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build/asan "${clang[@]}" -DQV_SANITIZE=address -DQV_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build/asan -j "$jobs"

stage "Unit, host-level and reliability tests and fuzzing, sanitized"
report="$PWD/build/asan/tests.xml"
ctest --test-dir build/asan --output-on-failure -j "$jobs" \
    --output-junit "$report" --test-output-size-passed 10000000

# JUCE's leak detector only prints; the output of every test is searched for it.
if grep -n "Leaked objects detected" "$report"; then
    echo "JUCE's leak detector reported leaked objects (see $report)"
    exit 1
fi

# JUCE's assertions only print too. Damaged states and fuzzed input reach some of
# them on purpose (a root tag in other letter case, names that are not XML names),
# so they are listed, not failed on.
echo "JUCE assertions reached, by place:"
grep -o "JUCE Assertion failure in [^&<]*" "$report" | sort | uniq -c || echo "   none"

stage "ThreadSanitizer build"
cmake -S . -B build/tsan "${clang[@]}" -DQV_SANITIZE=thread >/dev/null
cmake --build build/tsan -j "$jobs" --target qv_concurrency_tests

stage "Concurrency test, ThreadSanitizer"
build/tsan/tests/reliability/qv_concurrency_tests 2>&1 | tee build/tsan/concurrency.log

if grep -n "Leaked objects detected" build/tsan/concurrency.log; then
    echo "JUCE's leak detector reported leaked objects"
    exit 1
fi

stage "Done"
