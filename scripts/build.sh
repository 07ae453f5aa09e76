#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVA_BUILD); KORVA_WERROR=1 makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVA_BUILD:-build}
werror=OFF
[[ ${KORVA_WERROR:-0} == 1 ]] && werror=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
cmake --build "$build" -j"${KORVA_JOBS:-$(nproc)}"
