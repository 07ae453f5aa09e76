#!/usr/bin/env bash
# ui-e2e.sh PREFIX WINDOWS_BUILD WORKDIR [LINUX_BUILD [PROFILE]]: the sample walk through the suite run twice
# under Wine, headless and with Windows' windows on a virtual screen: the two transcripts (every
# box, start and dumped control) must be the same, so drawing the forms changes nothing in the
# model. With LINUX_BUILD, the walk also runs on a sample machine given the Wine machine's facts
# (folders, processor; the sample profile PROFILE of examples/profiles, default win7-64, is the
# Windows of the prefix): every control it dumps must read as on Windows, and so must every control
# of every form forms.ctl shows (each tab of the main window, the splash, the announcement, the
# KORVA search dialog) and every box on the way (its icon, buttons and answer).
# Exit 77 (skipped) when the Windows build is not there, or 32-bit programs cannot run.
set -euo pipefail
prefix=$1 build=$2 work=$3 linux=${4:-} profile=${5:-win7-64}
here=$(cd "$(dirname "$0")" && pwd)
needed=("$build/dist/Support_Files/suiterun.exe")
. "$here/e2e-preamble.sh"
lib=$(winpath "$build/dist/data/KORVALib.dll")
cleanup() {
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  wine regsvr32 /u /s "$lib" >/dev/null 2>&1 || true
}
trap cleanup EXIT
wine regsvr32 /s "$lib"
cp "$here/../../examples/walk.ctl" "$here/forms.ctl" "$work/"

run() {
  local name=$1 ctl=$2
  shift 2
  (cd "$build/dist/Support_Files" && KORVA_CONTROL="$(winpath "$work/$ctl")" \
    KORVA_TRANSCRIPT="$(winpath "$work/$name.txt")" timeout 120 "$@" suiterun.exe) >"$work/$name.log" 2>&1 ||
    { echo "$name run failed: $(cat "$work/$name.log")"; exit 1; }
}
run forms-windows forms.ctl env KORVA_UI=headless wine
run headless walk.ctl env KORVA_UI=headless wine
run windows walk.ctl bash "$here/wine-ui.sh"
# Available memory is the one figure that moves between two runs.
for t in headless windows; do
  sed -E 's/^(control AutoLoad.lblAvailMemory caption=")[0-9]+/\1N/' "$work/$t.txt" >"$work/$t.cmp"
done
if ! diff -u "$work/headless.cmp" "$work/windows.cmp"; then
  echo "FAIL: the windowed run differs from the headless one"
  exit 1
fi

if [ -n "$linux" ] && [ -x "$linux/bin/suiterun" ]; then
  KORVA_BUILD="$linux" bash "$here/../../examples/new-machine" "$work/machine" "$profile" >/dev/null
  fact() {
    local v
    v=$(grep -o "^control AutoLoad.$1 caption=\"[^\"]*" "$work/windows.txt" | sed 's/.*caption="//')
    echo "${v//\\/\\\\}"
  }
  sed -i -E "s|^directory=.*|directory=$(fact lblWindowsdirectory)|
s|^system_directory=.*|system_directory=$(fact lblWindowsSysDir)|
s|^ProcessorType=.*|ProcessorType=$(fact lblCPU)|
s|^NumberOfProcessors=.*|NumberOfProcessors=$(fact lblNumberProcessor)|" "$work/machine/machine.ini"
  # The walk installs Java on the sample machine (the Windows distribution has no JDK installer):
  # the forms run gets the machine as it was.
  cp -a "$work/machine" "$work/machine-forms"
  linuxrun() {
    (cd "$work" && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL="$work/$2" \
      KORVA_TRANSCRIPT="$work/$1.txt" timeout 60 "$work/$3/drives/D/Support_Files/suiterun.exe") \
      >"$work/$1.log" 2>&1 || { echo "$1 run failed: $(cat "$work/$1.log")"; exit 1; }
  }
  linuxrun linux walk.ctl machine
  linuxrun forms-linux forms.ctl machine-forms
  # The walk's boxes differ by nature (Wine opens no documents; no JDK installer), so it compares
  # its controls; the forms run compares the forms shown and
  # closed and its boxes too. Only the memory free at the moment differs by nature.
  alike() {
    for t in "$1" "$2"; do
      grep -E "^($4) " "$work/$t.txt" |
        sed -E 's/^(control AutoLoad.lblAvailMemory caption=")[0-9]+/\1N/' >"$work/$t.cmp"
    done
    diff -u "$work/$1.cmp" "$work/$2.cmp" || { echo "FAIL: the Windows build's $3 differ from the Linux build's"; exit 1; }
  }
  alike linux windows "walk's controls" control
  alike forms-linux forms-windows "forms" "control|box|show|unload"
  echo "forms alike: $(grep -c '^control ' "$work/forms-windows.cmp") controls of" \
    "$(grep -o '^control [A-Za-z0-9]*' "$work/forms-windows.cmp" | sort -u | wc -l) forms," \
    "$(grep -c '^box ' "$work/forms-windows.cmp") boxes"
fi
grep -q '^control AutoLoad.cmdTestMySQL ' "$work/windows.txt" || { echo "FAIL: no dump in the run"; exit 1; }
tail -1 "$work/windows.txt" | grep -qx end || { echo "FAIL: the windowed run did not end"; exit 1; }
echo "passed: $(grep -c '^control ' "$work/windows.txt") controls dumped alike"
