#!/usr/bin/env bash
# Runs one sanitized test program again and again, several runs at a time, on one
# virtual X server, with the options of the sanitizer stage: for races that show
# only now and then. Build the sanitizer tree first (scripts/test-reliability.sh).
#
# Usage: tools/repeat/repeat.sh <runs> <at a time> <test program> [gtest filter]
# e.g.   tools/repeat/repeat.sh 200 4 build/asan/tests/reliability/qv_reliability_host_tests 'Lifecycle.ThirtyTwo*'
# Each run's output goes to build/repeat/run<N>.log; ends with "runs: N, failed: N".
set -euo pipefail
cd "$(dirname "$0")/../.."

if (($# < 3)); then
    echo "usage: tools/repeat/repeat.sh <runs> <at a time> <test program> [gtest filter]" >&2
    exit 2
fi

runs=$1 parallel=$2 program=$(realpath "$3") filter=${4:-*}
source scripts/sanitizer-options.sh

logs="$PWD/build/repeat"
rm -rf "$logs"
mkdir -p "$logs"

# The X server picks a free display itself and says which; the runs share it, so
# this suits tests that open windows but do not read the screen back.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1920x1200x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
read -r -t 10 number <&"$display_fd"
display=:$number

export DISPLAY=$display PROGRAM=$program FILTER=$filter LOGS=$logs
seq 1 "$runs" | xargs -P "$parallel" -I{} sh -c \
    '"$PROGRAM" --gtest_filter="$FILTER" > "$LOGS/run{}.log" 2>&1; echo $? > "$LOGS/run{}.status"'

failed=$(grep -L '^0$' "$logs"/*.status | wc -l)
echo "runs: $runs, failed: $failed"
grep -l "ERROR: AddressSanitizer\|runtime error\|FAILED" "$logs"/*.log || true
((failed == 0))
