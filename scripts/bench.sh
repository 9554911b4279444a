#!/usr/bin/env bash
# Builds the benchmarks in Release and runs every one of them, printing the
# figures and each program's summary with the ratios to its references.
#
#   ./scripts/bench.sh                  full run (about three minutes)
#   ./scripts/bench.sh --smoke          each benchmark once, so that they keep working
#   ./scripts/bench.sh --build-dir DIR  build elsewhere than build/release
#
# Any other argument goes to every benchmark program, e.g.
#   ./scripts/bench.sh --benchmark_filter=32768 --benchmark_repetitions=5
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/release
smoke=0
extra=()

while (($#)); do
    case "$1" in
        --smoke) smoke=1 ;;
        --build-dir) build_dir="$2"; shift ;;
        *) extra+=("$1") ;;
    esac
    shift
done

./scripts/setup.sh

programs=(qv_bench_audio_thread qv_bench_analyser qv_bench_editor)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON
cmake --build "$build_dir" -j "$(nproc)" --target "${programs[@]}"

# On a shared machine one long run is at the mercy of the load of the moment:
# five short repetitions in random order, and their medians, make the ratios
# hold from run to run. Arguments given here come last and win.
if ((smoke)); then
    extra=(--benchmark_min_time=0.000001 "${extra[@]}")
else
    extra=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 "${extra[@]}")
fi

for program in "${programs[@]}"; do
    echo
    echo "== $program"
    "$build_dir/bench/$program" "${extra[@]}"
done
