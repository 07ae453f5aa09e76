#!/usr/bin/env bash
# forms-dpi.sh PREFIX forms_test.exe PICTURES: the Windows forms test at 96, 120 and 144 DPI,
# each on a desktop the size of a common screen's work area at that scale (a taskbar of 40
# pixels off its height): 1024x768, 1366x768 at 125% and 1920x1080 at 150%. The screen's DPI
# is the prefix's setting, read by each program as it starts; it is 96 again afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 exe=$2 pictures=$3
if [ ! -e "$exe" ]; then
  echo "$exe is not built: run scripts/build-windows.sh (scripts/test.sh does)"
  exit 77
fi
export WINEPREFIX WINEDEBUG=-all
WINEPREFIX=$(bash "$here/../../scripts/wine-prefix.sh" "$prefix")
dpi() { wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null; }
trap 'dpi 96' EXIT
mkdir -p "$pictures"
rm -f "$pictures"/*-windows-*.layout # none of an earlier build is compared
status=0
for run in 96:1024x728 120:1366x728 144:1920x1040; do
  echo "== ${run%%:*} DPI on a ${run#*:} desktop"
  dpi "${run%%:*}"
  KORVA_WINE_DESKTOP=${run#*:} bash "$here/wine-run.sh" --ui "$prefix" "$exe" "$pictures" || status=$?
done
exit $status
