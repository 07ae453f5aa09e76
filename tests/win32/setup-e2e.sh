#!/usr/bin/env bash
# setup-e2e.sh PREFIX WINDOWS_BUILD WORKDIR: Setup.exe -> suiterun.exe headless under Wine, on
# Wine's own registry and files. First Setup registers the library through its RegisterOCX.bat
# (Wine's cmd.exe and regsvr32) and starts the suite; then an ordinary start shows the Wine
# machine's System Information, and Configure writes its scripts, which Wine's cmd.exe runs
# (mysqld.exe is an empty file there, so the service part fails as without MySQL).
# The prefix's name gives the Windows it plays (scripts/wine-prefix.sh): the version shown, where
# the 32-bit installers put their files and keys, and the boxes and files of that version.
# Exit 77 (skipped) when the Windows build is not there, or 32-bit programs cannot run.
set -euo pipefail
prefix=$1 build=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
needed=("$build/dist/Setup.exe")
. "$here/e2e-preamble.sh"
# The Windows of the prefix: its System Information text, its 32-bit program folder, and
# whether it advises on User Account Control (Vista and 7).
case $prefix in
*-win2k) windows="Windows 2000" programs="Program Files" uac=0 ;;
*-winxp) windows="Windows XP 32 Bit" programs="Program Files" uac=0 ;;
*-win7-32) windows="Windows 7, 32 bit OS" programs="Program Files" uac=1 ;;
*) windows="Windows 7 64 Bit" programs="Program Files (x86)" uac=1 ;;
esac
cp -r "$build/dist" "$work/dist"
c=$WINEPREFIX/drive_c
# The 32-bit view, as a 32-bit installer writes: Wow6432Node on 64-bit Windows only.
reg32() { wine reg "$@" /reg:32; }
mysql_key='HKLM\SOFTWARE\MySQL AB\MySQL Server 5.1'
mysql_dir="C:\\$programs\\MySQL\\MySQL Server 5.1"
mysql_host="$c/$programs/MySQL/MySQL Server 5.1"
# The system folder a 32-bit program sees, on the host.
lib32=$c/windows/system32
[ -d "$c/windows/syswow64" ] && lib32=$c/windows/syswow64

cleanup() {
  # The prefix is the test run's; leave it as this test found it.
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  reg32 delete 'HKLM\SOFTWARE\MySQL AB' /f >/dev/null 2>&1 || true
  [ -e "$lib32/KORVALib.dll" ] && wine regsvr32 /u /s 'C:\windows\system32\KORVALib.dll' || true
  rm -rf "$c/$programs/MySQL" "$c/MySQL" "$lib32/KORVALib.dll" "$lib32/TABCTL32.ocx" "$c/windows/RegisterOCX.bat"
}
trap cleanup EXIT
cleanup

# run NAME CONTROL-LINES ENDS: Setup with the control file, then its transcript once it has ENDS ends.
run() {
  local name=$1 lines=$2 ends=$3
  printf '%s' "$lines" >"$work/$name.ctl"
  (cd "$work/dist" && KORVA_UI=headless KORVA_CONTROL="$(winpath "$work/$name.ctl")" \
    KORVA_TRANSCRIPT="$(winpath "$work/$name.txt")" timeout 60 wine Setup.exe) || fail "$name: Setup exit $?"
  transcript "$name" "$ends"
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
# The distribution has no TABCTL32.ocx: nothing of that name lands in the system folder.
[ "$(tail -c 6 "$script" | od -An -c | tr -d ' ')" = 'exit\r\n' ] || fail "RegisterOCX.bat does not end with exit CR LF"
# The script runs in its own console, not awaited: wait for Wine's regsvr32 to have registered.
for _ in $(seq 100); do
  reg32 query 'HKLM\SOFTWARE\Classes\CLSID\{70F4A164-78F7-40C6-B3E8-9511840A88C4}\InprocServer32' 2>/dev/null |
    grep -qi 'system32\\KORVALib.dll' && break
  sleep 0.2
done
[ -e "$lib32/KORVALib.dll" ] || fail "RegisterOCX.bat did not copy KORVALib.dll"
[ -e "$lib32/TABCTL32.ocx" ] && fail "RegisterOCX.bat copied a TABCTL32.ocx"
reg32 query 'HKLM\SOFTWARE\Classes\KORVALib.clsKORVALib\CLSID' >/dev/null 2>&1 || fail "KORVALib is not registered"

# 2. MySQL 5.1 as its installer registers it (32-bit view), without a working server.
mkdir -p "$mysql_host/bin" "$c/MySQL"
: >"$mysql_host/bin/mysqld.exe"
: >"$mysql_host/bin/mysql.exe"
: >"$mysql_host/bin/mysqladmin.exe"
reg32 add "$mysql_key" /v Location /d "$mysql_dir\\" /f >/dev/null
reg32 add "$mysql_key" /v Version /d 5.1.32 /f >/dev/null
reg32 add "$mysql_key" /v DataLocation /d 'C:\MySQL' /f >/dev/null
if [ -d "$c/windows/syswow64" ]; then
  wine reg query 'HKLM\SOFTWARE\Wow6432Node\MySQL AB' /reg:64 >/dev/null 2>&1 || fail "the key is not under Wow6432Node"
else
  wine reg query 'HKLM\SOFTWARE\Wow6432Node' >/dev/null 2>&1 && fail "a 32-bit Windows has a Wow6432Node"
fi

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
dump lblCPU
dump lblTotalMemory
dump lblMySQLDirectory
tab 3
dump txtKORVAAppDir
click cmdConfigureStartMySQL
' 2
t=$work/start.txt
expect "$t" 'show frmSplash'
expect "$t" 'show frmMsg'
# The advice on User Account Control: Vista and 7 only.
if ((uac)); then
  expect "$t" 'box question YesNo "suiterun" "Would you like to view information on how to turn off UAC?" -> No'
elif grep -q 'UAC' "$t"; then
  fail "$windows has no User Account Control: $(grep UAC "$t")"
fi
expect "$t" 'show AutoLoad'
expect "$t" 'control AutoLoad.lblWindowsdirectory caption="C:\windows" visible=1 enabled=1'
expect "$t" 'control AutoLoad.lblWindowsSysDir caption="C:\windows\system32" visible=1 enabled=1'
expect "$t" "control AutoLoad.lblNumberProcessor caption=\"$(nproc)\""
expect "$t" 'control AutoLoad.lblCPU caption="586"' # the processor type a 32-bit program is told
expect "$t" "control AutoLoad.lblMySQLDirectory caption=\"$mysql_dir\""
# The KORVA folder proposed in this Windows' 32-bit program folder.
expect "$t" "control AutoLoad.txtKORVAAppDir text=\"C:\\$programs\\KORVA20100826\""
expect "$t" "control AutoLoad.lblWindowsVersion caption=\"$windows, version: "
mb=$(awk '/MemTotal/ { printf "%.0f", $2 / 1024 }' /proc/meminfo)
shown=$(grep -o 'lblTotalMemory caption="[0-9]*' "$t" | grep -o '[0-9]*$' || echo 0)
[ $((shown - mb)) -le 1 ] && [ $((mb - shown)) -le 1 ] || fail "total memory $shown MB, the host has $mb MB"
expect "$t" "start \"$mysql_dir\\x_ControlFile.bat\" \"\" -> 0"
grep -qF 'port=3306' "$c/MySQL/KORVA.ini" 2>/dev/null || fail "no option file C:\\MySQL\\KORVA.ini"
# Windows 2000 gets the short option file, without the memory and InnoDB settings.
if [ "$windows" = "Windows 2000" ]; then
  grep -qF 'innodb_additional_mem_pool_size' "$c/MySQL/KORVA.ini" && fail "not the short option file on Windows 2000"
elif ! grep -qF 'innodb_additional_mem_pool_size' "$c/MySQL/KORVA.ini"; then
  fail "the short option file on $windows"
fi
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
