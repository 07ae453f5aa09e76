#!/usr/bin/env bash
# Builds and runs the benchmarks (Release, in build-bench/ or $KORVA_BUILD), ten repetitions,
# aggregates only. Names the benchmarks to run, default all:
#   registry_read create_scripts korva_search startup cmd
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD:-build-bench}
names=("$@")
((${#names[@]})) || names=(registry_read create_scripts korva_search startup cmd)
bash scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# Everything: the start-up benchmark runs the real programs on a sample machine.
cmake --build "$build" -j"$(nproc)"
for n in "${names[@]}"; do
  echo "== $n"
  "$build/bin/bench_$n" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
done
