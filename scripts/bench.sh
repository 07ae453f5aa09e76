#!/usr/bin/env bash
# Builds and runs the benchmarks (build/ or $KORVA_BUILD), ten repetitions, aggregates only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_registry_read
"$build/bin/bench_registry_read" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
