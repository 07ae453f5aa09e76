#!/usr/bin/env bash
# setup-e2e.sh PREFIX WINDOWS_BUILD WORKDIR: Setup.exe -> suiterun.exe headless under Wine, on
# Wine's own registry and files. First Setup registers the library through its RegisterOCX.bat
# (Wine's cmd.exe and regsvr32) and starts the suite; then an ordinary start shows the Wine
# machine's System Information, and Configure writes its scripts, which Wine's cmd.exe runs
# (mysqld.exe is an empty file there, so the service part fails as without MySQL).
# Exit 77 (skipped) when the Windows build is not there.
set -euo pipefail
prefix=$1 build=$2 work=$3
if [ ! -e "$build/dist/Setup.exe" ]; then
  echo "$build/dist is not built: run scripts/build-windows.sh (scripts/test.sh does)"
  exit 77
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="winebrowser.exe,winemenubuilder.exe,winedbg.exe=d"
WINEPREFIX=$(bash "$(dirname "$0")/../../scripts/wine-prefix.sh" "$prefix")
export WINEPREFIX
rm -rf "$work"
mkdir -p "$work"
cp -r "$build/dist" "$work/dist"
work=$(cd "$work" && pwd)
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
c=$WINEPREFIX/drive_c
mysql_key='HKLM\SOFTWARE\Wow6432Node\MySQL AB\MySQL Server 5.1'
mysql_dir='C:\Program Files (x86)\MySQL\MySQL Server 5.1'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect TRANSCRIPT FRAGMENT: a line of the transcript holds the fragment.
expect() { grep -qF -- "$2" "$1" || fail "no line with: $2"; }

cleanup() {
  # The prefix is the test run's; leave it as this test found it.
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  wine reg delete 'HKLM\SOFTWARE\Wow6432Node\MySQL AB' /f >/dev/null 2>&1 || true
  [ -e "$c/windows/system32/KORVALib.dll" ] && wine regsvr32 /u /s 'C:\windows\system32\KORVALib.dll' || true
  rm -rf "$c/Program Files (x86)/MySQL" "$c/MySQL" "$c/windows/system32/KORVALib.dll" \
    "$c/windows/system32/TABCTL32.ocx" "$c/windows/RegisterOCX.bat"
}
trap cleanup EXIT
cleanup

# run NAME CONTROL-LINES ENDS: Setup with the control file; waits until the transcript has ENDS
# "end" lines (Setup's and each suite's), as the suite runs on after Setup has ended.
run() {
  local name=$1 lines=$2 ends=$3
  printf '%s' "$lines" >"$work/$name.ctl"
  (cd "$work/dist" && KORVA_UI=headless KORVA_CONTROL="$(winpath "$work/$name.ctl")" \
    KORVA_TRANSCRIPT="$(winpath "$work/$name.txt")" timeout 60 wine Setup.exe) || fail "$name: Setup exit $?"
  for _ in $(seq 600); do
    [ "$(grep -cxE 'end|exit [0-9]+' "$work/$name.txt" 2>/dev/null)" -ge "$ends" ] && break
    sleep 0.1
  done
  echo "---- $name transcript"
  cat "$work/$name.txt"
}

# 1. Registration on Yes, then the suite's start.
run register 'answer Yes "requires that a KORVA library"
' 2
t=$work/register.txt
expect "$t" 'box question YesNo "Registering libraries for KORVA Installation Suite" "The KORVA Installation Suite requires'
expect "$t" 'start "C:\windows\RegisterOCX.bat" "" -> 0'
expect "$t" 'box information OK "Setup" "Press any key to start KORVA Installation Suite." -> OK'
expect "$t" "start \"$(winpath "$work/dist")\\Support_Files\\suiterun.exe\" \"\" -> 0"
expect "$t" 'show frmSplash'
script=$c/windows/RegisterOCX.bat
grep -qF $'Copy /Y "'"$(winpath "$work/dist")"$'\\data\\TABCTL32.ocx" "C:\\windows\\system32\\TABCTL32.ocx"\r' "$script" ||
  fail "RegisterOCX.bat does not copy the tab control: $(cat "$script")"
[ "$(tail -c 6 "$script" | od -An -c | tr -d ' ')" = 'exit\r\n' ] || fail "RegisterOCX.bat does not end with exit CR LF"
# The script runs in its own console, not awaited: wait for Wine's regsvr32 to have registered.
for _ in $(seq 100); do
  wine reg query 'HKLM\SOFTWARE\Classes\CLSID\{70F4A164-78F7-40C6-B3E8-9511840A88C4}\InprocServer32' 2>/dev/null |
    grep -qi 'system32\\KORVALib.dll' && break
  sleep 0.2
done
[ -e "$c/windows/system32/KORVALib.dll" ] || fail "RegisterOCX.bat did not copy KORVALib.dll"
wine reg query 'HKLM\SOFTWARE\Classes\KORVALib.clsKORVALib\CLSID' >/dev/null 2>&1 || fail "KORVALib is not registered"

# 2. MySQL 5.1 as its installer registers it (32-bit view), without a working server.
mkdir -p "$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin" "$c/MySQL"
: >"$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin/mysqld.exe"
: >"$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin/mysql.exe"
: >"$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin/mysqladmin.exe"
wine reg add "$mysql_key" /v Location /d "$mysql_dir\\" /f >/dev/null
wine reg add "$mysql_key" /v Version /d 5.1.32 /f >/dev/null
wine reg add "$mysql_key" /v DataLocation /d 'C:\MySQL' /f >/dev/null

# 3. An ordinary start: splash, announcement, the System Information of this Wine, Configure.
# The run ends without closing the window: closing starts the clean-up script, which would race
# the control script for the scripts it calls.
run start 'answer No "requires that a KORVA library"
answer No "Would you like to view information on how to turn off UAC?"
answer No "more thorough seach"
key
tick TimerMsg 31
tab 0
dump lblWindowsVersion
dump lblWindowsdirectory
dump lblWindowsSysDir
dump lblNumberProcessor
dump lblTotalMemory
dump lblMySQLDirectory
tab 3
click cmdConfigureStartMySQL
' 2
t=$work/start.txt
expect "$t" 'show frmSplash'
expect "$t" 'show frmMsg'
expect "$t" 'box question YesNo "suiterun" "Would you like to view information on how to turn off UAC?" -> No'
expect "$t" 'show AutoLoad'
expect "$t" 'control AutoLoad.lblWindowsdirectory caption="C:\windows" visible=1 enabled=1'
expect "$t" 'control AutoLoad.lblWindowsSysDir caption="C:\windows\system32" visible=1 enabled=1'
expect "$t" "control AutoLoad.lblNumberProcessor caption=\"$(nproc)\""
expect "$t" "control AutoLoad.lblMySQLDirectory caption=\"$mysql_dir\""
# GetVersionEx as Wine gives it to a program without a compatibility manifest.
ver=$(wine cmd /c ver | tr -d '\r' | grep -o '[0-9]*\.[0-9]*\.[0-9]*' | head -1)
case $ver in
6.1.*) expect "$t" 'control AutoLoad.lblWindowsVersion caption="Windows 7 64 Bit' ;;
*) expect "$t" 'control AutoLoad.lblWindowsVersion caption="' ;;
esac
mb=$(awk '/MemTotal/ { printf "%.0f", $2 / 1024 }' /proc/meminfo)
shown=$(grep -o 'lblTotalMemory caption="[0-9]*' "$t" | grep -o '[0-9]*$' || echo 0)
[ $((shown - mb)) -le 1 ] && [ $((mb - shown)) -le 1 ] || fail "total memory $shown MB, the host has $mb MB"
expect "$t" "start \"$mysql_dir\\x_ControlFile.bat\" \"\" -> 0"
grep -qF 'port=3306' "$c/MySQL/KORVA.ini" 2>/dev/null || fail "no option file C:\\MySQL\\KORVA.ini"
# Wine's cmd.exe ran the control script, which calls the service script: it makes the data folders.
for _ in $(seq 100); do
  [ -d "$c/MySQL/data/mysql" ] && [ -d "$c/MySQL/temp" ] && break
  sleep 0.2
done
[ -d "$c/MySQL/data/mysql" ] && [ -d "$c/MySQL/temp" ] || fail "the service script did not run"

# 4. Configure set the restart code: closing the window restarts the suite on the MySQL tab.
run restart 'answer No "requires that a KORVA library"
answer No "Would you like to view information on how to turn off UAC?"
answer No "more thorough seach"
key
tick TimerMsg 31
tab 3
click cmdConfigureStartMySQL
close
dump SSTabMain
' 3
t=$work/restart.txt
expect "$t" "start \"$(winpath "$work/dist")\\Support_Files\\suiterun.exe\" \"3\" -> 0"
grep 'control AutoLoad.SSTabMain' "$t" | tail -1 | grep -qF ' tab=3' || fail "the restarted suite is not on the MySQL tab"
if grep -q '^box.*-> unanswered\|^error\|^exit [1-9]' "$work"/*.txt; then
  fail "a run ended early: $(grep -h '^box.*-> unanswered\|^error\|^exit [1-9]' "$work"/*.txt)"
fi
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "passed"
