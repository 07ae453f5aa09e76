#!/usr/bin/env bash
# Builds and runs the benchmarks (Release, in build-bench/ or $KORVA_BUILD), ten repetitions
# (the whole installation three), aggregates only. Names the benchmarks to run, default all:
#   registry_read create_scripts korva_search startup cmd configure install
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD:-build-bench}
names=("$@")
((${#names[@]})) || names=(registry_read create_scripts korva_search startup cmd configure install)
bash scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# Everything: the start-up benchmark runs the real programs on a sample machine.
cmake --build "$build" -j"${KORVA_JOBS:-$(nproc)}"
for n in "${names[@]}"; do
  echo "== $n"
  repetitions=10
  [ "$n" = install ] && repetitions=3
  run=("$build/bin/bench_$n" --benchmark_repetitions=$repetitions --benchmark_report_aggregates_only=true)
  if [ "$n" = startup ]; then
    # The Windows build's start under Wine, with its windows on a virtual screen.
    bash scripts/build-windows.sh >/dev/null
    [ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
  fi
  "${run[@]}"
done
