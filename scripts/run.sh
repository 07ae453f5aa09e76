#!/usr/bin/env bash
# Builds the suite and makes a fresh bare machine in run/machine (win7-64, the KORVA library not
# registered). With a display, Setup starts there and opens its windows; without one, the whole
# installation (examples/install.ctl) runs unattended, its transcript and end state are printed
# and the machine's server is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
# The test command's build configuration, so that neither rebuilds the other's tree.
KORVA_WERROR=1 bash scripts/build.sh
export KORVA_BUILD=${KORVA_BUILD:-build}

mkdir -p run
# A server left running by an earlier run must not lose its pid file with its machine.
[ -d run/machine ] && examples/stop-machine run/machine > /dev/null
rm -rf run/machine

examples/new-machine run/machine win7-64 --unregistered
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec run/machine/drives/D/Setup.exe
fi

# No display: the whole installation (examples/install.ctl), unattended.
machine=$(cd run/machine && pwd -P)
# The machine's server stops also when the run fails.
trap 'examples/stop-machine run/machine' EXIT
rm -f run/transcript.txt
status=0
started=$(date +%s.%N)
KORVA_UI=headless KORVA_CONTROL="$root/examples/install.ctl" KORVA_TRANSCRIPT="$root/run/transcript.txt" \
  run/machine/drives/D/Setup.exe || status=$?
# Setup and each suite it leads to (the suite restarts itself twice) end on their own: wait
# until nothing but the machine's server runs for it.
examples/stop-machine --wait run/machine || status=$?
seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
cat run/transcript.txt
failed=$(grep -E '^exit [0-9]+$' run/transcript.txt | tail -n 1 | cut -d' ' -f2 || true)
[ -n "$failed" ] && status=$failed

c=$machine/drives/C
mysql="$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin/mysql.exe"
found() { [ -e "$1" ] && echo found || echo missing; }
tables=$(env -u KORVA_MACHINE "$mysql" -N -e \
  "select count(*) from information_schema.tables where table_schema='korvadb20100830'" 2>/dev/null | tr -d '\r' || true)
path=$(KORVA_MACHINE=$machine "$KORVA_BUILD/bin/cmd" /c 'echo %PATH%' | tr -d '\r' || true)
echo
echo "End state of run/machine (the whole installation took ${seconds} s):"
printf '  %-28s %s\n' \
  "Java 1.6.0_12" "$(found "$c/Program Files (x86)/Java/jdk1.6.0_12/bin/java.exe")" \
  "MySQL 5.1.32" "$(found "$c/Program Files (x86)/MySQL/MySQL Server 5.1/bin/mysqld.exe")" \
  "KORVA2010a" "$(found "$c/Users/Public/KORVA20100826/KORVAMaster.bat")" \
  "Query Browser" "$(found "$c/Program Files (x86)/MySQL/MySQL Tools for 5.0/README.txt")" \
  "ODBC driver 3.51" "$(found "$c/Program Files (x86)/MySQL/Connector ODBC 3.51/README.txt")" \
  "MySQL server answering" "$(env -u KORVA_MACHINE "$mysql" -e 'select 1' >/dev/null 2>&1 && echo yes || echo no)" \
  "tables in korvadb20100830" "${tables:-none}" \
  "MySQL bin in Path" "$(case "$path" in *'MySQL Server 5.1\bin'*) echo yes ;; *) echo no ;; esac)" \
  "desktop shortcut" "$(found "$c/Users/Public/Desktop/StartMySQLClient.bat")"
exit "$status"
