#!/usr/bin/env bash
# wine-run.sh [--ui] PREFIX PROGRAM.exe [ARGS...]: runs a test program of the Windows build under
# Wine in the test run's private prefix; --ui: with windows on a virtual screen (wine-ui.sh).
# Exit 77 (skipped) when the Windows build is not there, or 32-bit programs cannot run.
set -euo pipefail
launcher=(wine)
if [ "$1" = --ui ]; then
  launcher=(bash "$(cd "$(dirname "$0")" && pwd)/wine-ui.sh")
  shift
fi
prefix=$1 exe=$2
shift 2
if [ ! -e "$exe" ]; then
  echo "$exe is not built: run scripts/build-windows.sh (scripts/test.sh does)"
  exit 77
fi
bash "$(dirname "$0")/../../scripts/wine-prefix.sh" --32-bit
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="winebrowser.exe,winemenubuilder.exe,winedbg.exe=d"
here=$(cd "$(dirname "$0")" && pwd)
WINEPREFIX=$(bash "$here/../../scripts/wine-prefix.sh" "$prefix")
cd "$(dirname "$exe")"
exec timeout 120 "${launcher[@]}" "$(basename "$exe")" "$@"
