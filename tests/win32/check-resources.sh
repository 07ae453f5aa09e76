#!/usr/bin/env bash
# check-resources.sh DIST: the distribution's programs ask for administrator rights and carry
# the icon and the version; the library carries the version; no placeholder TABCTL32.ocx that
# RegisterOCX.bat would register. Exit 77 (skipped) when the distribution is not built.
set -euo pipefail
dist=$1
if [ ! -e "$dist/Setup.exe" ]; then
  echo "$dist is not built: run scripts/build-windows.sh (scripts/test.sh does)"
  exit 77
fi
windres=${KORVA_WINDRES:-i686-w64-mingw32-windres}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has() { grep -qF -- "$2" <<<"$1"; }
for file in Setup.exe Support_Files/suiterun.exe data/KORVALib.dll; do
  rc=$("$windres" -i "$dist/$file" -O rc 2>&1) || { fail "$file: no resources: $rc"; continue; }
  for value in '"CompanyName", "TELMA"' '"ProductName", "KORVA Installation Suite"' \
    '"ProductVersion", "KORVA2010a (Service Pack 1)"' '"FileVersion", "KORVA20100826"' \
    "\"OriginalFilename\", \"${file##*/}\""; do
    has "$rc" "$value" || fail "$file: no version value $value"
  done
  [[ $file == *.exe ]] || continue
  has "$rc" '/* RT_ICON */' || fail "$file: no icon"
  has "$rc" 'level=""requireAdministrator""' || fail "$file: its manifest does not ask for administrator rights"
done
[ -e "$dist/data/TABCTL32.ocx" ] && fail "data/TABCTL32.ocx is shipped"
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "passed"
