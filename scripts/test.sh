#!/usr/bin/env bash
# Everything the tests need on a fresh Debian 12 machine: packages, build, then every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
# The Windows build, whose tests the Linux build's ctest runs under Wine.
bash scripts/build-windows.sh >/dev/null
build=${KORVA_BUILD:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
