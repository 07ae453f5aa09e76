#!/usr/bin/env bash
# Builds the suite, makes a fresh sample machine in run/machine and starts Setup on it, which
# starts the suite:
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
setup=run/machine/drives/D/Setup.exe

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$setup"
fi

rm -f run/transcript.txt
status=0
KORVA_UI=headless KORVA_CONTROL="$root/examples/walk.ctl" KORVA_TRANSCRIPT="$root/run/transcript.txt" \
  "$setup" || status=$?
# Setup starts the suite and ends at once; the suite appends to the same transcript and ends it
# with its own "end", or "exit N" when the walk failed.
for _ in $(seq 1 600); do
  [ "$(grep -cE '^(end|exit [0-9]+)$' run/transcript.txt 2>/dev/null || true)" -ge 2 ] && break
  sleep 0.2
done
cat run/transcript.txt
failed=$(grep -E '^exit [0-9]+$' run/transcript.txt | tail -n 1 | cut -d' ' -f2 || true)
[ -n "$failed" ] && status=$failed
exit "$status"
