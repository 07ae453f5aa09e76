#!/usr/bin/env bash
# Builds the suite, makes a fresh sample machine in run/machine and starts the suite on it:
# in a window when there is a display, otherwise as an unattended walk through the tabs
# (examples/walk.ctl) whose transcript is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
bash scripts/build.sh
export KORVA_BUILD=${KORVA_BUILD:-build}

mkdir -p run
rm -rf run/machine
examples/new-machine run/machine
suite=run/machine/drives/D/Support_Files/suiterun.exe

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$suite"
fi

rm -f run/transcript.txt
status=0
KORVA_UI=headless KORVA_CONTROL="$root/examples/walk.ctl" KORVA_TRANSCRIPT="$root/run/transcript.txt" \
  "$suite" || status=$?
cat run/transcript.txt
exit "$status"
