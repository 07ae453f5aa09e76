#!/usr/bin/env bash
# places-e2e.sh PREFIX WINDOWS_BUILD WORKDIR: the distribution where an administrator puts it,
# under Wine: a folder whose name has no form in the system code page (a user's desktop in
# Cyrillic on code page 1252), a folder near MAX_PATH, and a read-only CD. From each, Setup
# registers the library through RegisterOCX.bat and starts the suite, which shows its windows;
# nothing is written into the distribution.
# Exit 77 (skipped) when the Windows build is not there, or 32-bit programs cannot run.
set -euo pipefail
prefix=$1 build=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
needed=("$build/dist/Setup.exe")
. "$here/e2e-preamble.sh"
c=$WINEPREFIX/drive_c
lib32=$c/windows/system32
[ -d "$c/windows/syswow64" ] && lib32=$c/windows/syswow64
unicode=$c/users/Дмитрий
deep=$c/$(printf 'k%.0s' $(seq 235)) # C:\ and 235: 238 characters
cd_root=$work/cd


cleanup() {
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  [ -e "$lib32/KORVALib.dll" ] && wine regsvr32 /u /s 'C:\windows\system32\KORVALib.dll' || true
  rm -rf "$lib32/KORVALib.dll" "$c/windows/RegisterOCX.bat" "$unicode" "$deep" "$WINEPREFIX/dosdevices/r:"
  wine reg delete 'HKLM\Software\Wine\Drives' /v r: /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
cleanup

# setup NAME FOLDER WINFOLDER ANSWER ENDS: Setup from FOLDER (its Windows name WINFOLDER)
# answering the registration question; waits for ENDS ends (Setup's and the suite's).
setup() {
  local name=$1 folder=$2 winfolder=$3 answer=$4 ends=$5
  printf 'answer %s "requires that a KORVA library"\nanswer No "Would you like to view information on how to turn off UAC?"\nanswer No "more thorough seach"\nkey\ntick TimerMsg 31\n' \
    "$answer" >"$work/$name.ctl"
  (cd "$folder" && KORVA_UI=headless KORVA_CONTROL="$(winpath "$work/$name.ctl")" \
    KORVA_TRANSCRIPT="$(winpath "$work/$name.txt")" timeout 60 wine "$winfolder\\Setup.exe") ||
    fail "$name: Setup exit $?"
  transcript "$name" "$ends"
  if grep '^start' "$work/$name.txt" | grep -qF '?'; then
    fail "$name: a start names a path with '?'"
  fi
}

# run NAME FOLDER WINFOLDER: Setup registers the library (RegisterOCX.bat runs in its own
# console, not awaited), then an ordinary start shows the suite's main window without an error.
run() {
  local name=$1 folder=$2 winfolder=$3
  rm -f "$lib32/KORVALib.dll" "$c/windows/RegisterOCX.bat"
  wine reg delete 'HKLM\SOFTWARE\Classes\KORVALib.clsKORVALib' /f /reg:32 >/dev/null 2>&1 || true
  # One end: the suite that Setup starts meanwhile may find the library not yet registered.
  setup "$name-register" "$folder" "$winfolder" Yes 1
  expect "$work/$name-register.txt" 'start "C:\windows\RegisterOCX.bat" "" -> 0'
  for _ in $(seq 100); do
    wine reg query 'HKLM\SOFTWARE\Classes\KORVALib.clsKORVALib\CLSID' /reg:32 >/dev/null 2>&1 && break
    sleep 0.2
  done
  [ -e "$lib32/KORVALib.dll" ] || fail "$name: RegisterOCX.bat did not copy KORVALib.dll: $(cat "$c/windows/RegisterOCX.bat")"
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  setup "$name" "$folder" "$winfolder" No 2
  expect "$work/$name.txt" 'show AutoLoad'
  if grep -q '^box.*-> unanswered\|^error\|^exit [1-9]\|Error' "$work/$name.txt"; then
    fail "$name: $(grep '^box.*-> unanswered\|^error\|^exit [1-9]\|Error' "$work/$name.txt")"
  fi
}

# 1. A desktop folder named in Cyrillic: the programs name it in its short form.
mkdir -p "$unicode/Desktop"
cp -r "$build/dist" "$unicode/Desktop/KORVA Suite"
run unicode "$unicode/Desktop/KORVA Suite" 'C:\users\Дмитрий\Desktop\KORVA Suite'
if grep -qF '?' "$c/windows/RegisterOCX.bat"; then
  fail "RegisterOCX.bat names a folder it cannot: $(cat "$c/windows/RegisterOCX.bat")"
fi

# 2. A folder of 238 characters: the distribution's deepest files would pass MAX_PATH.
cp -r "$build/dist" "$deep"
run deep "$deep" "C:\\${deep##*/}"

# 3. A read-only CD, drive R: nothing is written there.
cp -r "$build/dist" "$cd_root"
ln -s "$cd_root" "$WINEPREFIX/dosdevices/r:"
wine reg add 'HKLM\Software\Wine\Drives' /v r: /d cdrom /f >/dev/null
before=$(find "$cd_root" -printf '%p %s %T@\n' | sort)
run cd "$cd_root" 'R:'
after=$(find "$cd_root" -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "written on the CD: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "passed"
