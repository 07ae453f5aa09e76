#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]: runs a test program of the Windows build under Wine
# in the test run's private prefix. Exit 77 (skipped) when the Windows build is not there.
set -euo pipefail
prefix=$1 exe=$2
shift 2
if [ ! -e "$exe" ]; then
  echo "$exe is not built: run scripts/build-windows.sh (scripts/test.sh does)"
  exit 77
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="winebrowser.exe,winemenubuilder.exe=d"
WINEPREFIX=$(bash "$(dirname "$0")/../../scripts/wine-prefix.sh" "$prefix")
cd "$(dirname "$exe")"
exec timeout 120 wine "$(basename "$exe")" "$@"
