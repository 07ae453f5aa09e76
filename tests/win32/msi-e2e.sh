#!/usr/bin/env bash
# msi-e2e.sh PREFIX WINDOWS_BUILD WORKDIR LINUX_BUILD: the installer buttons of tabs 5 and 6
# start real Windows Installer packages through Wine's own msiexec: the Linux build's 32-bit
# test packages (wixl, from the WiX sources in examples/distribution/), placed in the
# distribution under the names the suite starts. Once they have installed, Refresh shows both.
# Exit 77 (skipped) when a build or the packages are not there, or 32-bit programs cannot run.
set -euo pipefail
prefix=$1 build=$2 work=$3 linux=$4
odbc=ODBC_3.51/mysql-connector-odbc-3.51.14-win32.msi
browser=MySQL_Query_Browser/mysql-gui-tools-5.0-r16-win32.msi
here=$(cd "$(dirname "$0")" && pwd)
needed=("$build/dist/Setup.exe" "$linux/distribution/$odbc" "$linux/distribution/$browser")
. "$here/e2e-preamble.sh"
cp -r "$build/dist" "$work/dist"
cp "$linux/distribution/$odbc" "$work/dist/$odbc"
cp "$linux/distribution/$browser" "$work/dist/$browser"
lib=$(winpath "$work/dist/data/KORVALib.dll")
reg32() { wine reg "$@" /reg:32; }
uninstall() {
  for package in "$odbc" "$browser"; do
    wine msiexec /x "$(winpath "$work/dist/$package")" /qn >/dev/null 2>&1 || true
  done
}
cleanup() {
  wine taskkill /f /im suiterun.exe >/dev/null 2>&1 || true
  uninstall
  wine regsvr32 /u /s "$lib" >/dev/null 2>&1 || true
}
trap cleanup EXIT
uninstall
wine regsvr32 /s "$lib"

run() {
  local name=$1 lines=$2
  printf 'answer No "Would you like to view information on how to turn off UAC?"\nanswer No "more thorough seach"\nkey\ntick TimerMsg 31\n%s' \
    "$lines" >"$work/$name.ctl"
  (cd "$work/dist/Support_Files" && KORVA_UI=headless KORVA_CONTROL="$(winpath "$work/$name.ctl")" \
    KORVA_TRANSCRIPT="$(winpath "$work/$name.txt")" timeout 120 wine suiterun.exe) || fail "$name: exit $?"
  echo "---- $name transcript"
  cat "$work/$name.txt"
}

# 1. The two buttons start their packages; the suite does not wait for them.
run install 'dump lblStatusMySQLODBCdirectory
tab 5
click cmdInstallBrowser
tab 6
click cmdInstallODBC
'
expect "$work/install.txt" 'control AutoLoad.lblStatusMySQLODBCdirectory caption="Unknown"'
expect "$work/install.txt" "\\${browser//\//\\}\" \"\" -> 0"
expect "$work/install.txt" "\\${odbc//\//\\}\" \"\" -> 0"
for _ in $(seq 300); do
  reg32 query 'HKLM\SOFTWARE\MySQL AB\MySQL Connector/ODBC 3.51' /v Version >/dev/null 2>&1 &&
    reg32 query 'HKLM\SOFTWARE\MySQL AB\MySQL Query Browser 1.2' /v Version >/dev/null 2>&1 && break
  sleep 0.2
done
wineserver -w 2>/dev/null || true

# 2. Refresh on the System Information shows them installed.
run refresh 'tab 0
click cmdFresh
dump lblStatusMySQLBrowserDirectory
dump lblStatusMySQLODBCdirectory
dump lblMySQLBrowserVersion
dump lblMySQLODBCVersion
'
t=$work/refresh.txt
expect "$t" 'control AutoLoad.lblStatusMySQLBrowserDirectory caption="Installed"'
expect "$t" 'control AutoLoad.lblStatusMySQLODBCdirectory caption="Installed"'
expect "$t" 'control AutoLoad.lblMySQLODBCVersion caption="3.51.14"'
if grep -q '^box.*-> unanswered\|^error\|^exit [1-9]' "$work"/*.txt; then
  fail "a run ended early: $(grep -h '^box.*-> unanswered\|^error\|^exit [1-9]' "$work"/*.txt)"
fi
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "passed"
