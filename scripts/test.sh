#!/usr/bin/env bash
# Everything the tests need on a fresh Debian 12 machine: packages, the format check, a build
# with warnings as errors, then every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
KORVA_WERROR=1 bash scripts/build.sh
# The Windows build, whose tests the Linux build's ctest runs under Wine.
KORVA_WERROR=1 bash scripts/build-windows.sh >/dev/null
build=${KORVA_BUILD:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"${KORVA_JOBS:-$(nproc)}" --timeout 300
