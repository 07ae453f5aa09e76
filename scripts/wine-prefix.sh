#!/usr/bin/env bash
# wine-prefix.sh DIR [--fresh] | wine-prefix.sh --32-bit
# Makes the private Wine prefix of a test run in DIR (once: wineboot takes seconds) and prints
# DIR. Safe to call from tests running side by side: the first makes it, the others wait.
# --fresh throws an existing prefix away first (the start of a test run).
# The folder's name ends in the Windows it plays: -win2k (Windows 2000), -winxp (XP), -win7-32
# (Windows 7 32-bit), each a 32-bit prefix; any other name is Windows 7 64-bit, where the
# distribution's 32-bit programs run under WoW64. 32-bit programs and prefixes need Wine's
# 32-bit half (Debian's wine32): without it a 32-bit prefix is not made, exit 77 (skipped), and
# --32-bit, which only asks whether 32-bit programs run here, says so the same way.
set -euo pipefail
wine32() {
  [ -x "${KORVA_WINE32:-/usr/lib/wine/wine}" ] && return
  echo "no 32-bit Wine (wine32): 32-bit Windows programs do not run here" >&2
  exit 77
}
if [ "${1:-}" = --32-bit ]; then
  wine32
  exit 0
fi
dir=${1:?usage: wine-prefix.sh DIR [--fresh]}
mkdir -p "$(dirname "$dir")"
dir=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")
case $dir in
*-win2k) arch=win32 version=win2k ;;
*-winxp) arch=win32 version=winxp ;;
*-win7-32) arch=win32 version=win7 ;;
*) arch=win64 version=win7 ;;
esac
# The fixture that makes a 32-bit prefix at the start of a run has nothing to make without
# wine32, and succeeds: the tests on that prefix say they are skipped.
if [ $arch = win32 ] && [ "${2:-}" = --fresh ]; then
  (wine32) || exit 0
fi
[ $arch = win64 ] || wine32
exec 9>"$dir.lock"
flock 9
if [ "${2:-}" = "--fresh" ]; then
  WINEPREFIX="$dir" wineserver -k 2>/dev/null || true
  rm -rf "$dir"
fi
if [ ! -e "$dir/.ready" ]; then
  rm -rf "$dir"
  # No display, no desktop integration, no Mono or Gecko downloads: a bare prefix.
  export WINEPREFIX="$dir" WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  DISPLAY= wineboot -i >/dev/null 2>&1
  DISPLAY= wine winecfg -v "$version" >/dev/null 2>&1
  wineserver -w
  # The user's folders are the prefix's own, not links into the host's home: a program's
  # folder walks (the suite's searches) see a Windows machine, not the host.
  find "$dir/drive_c/users" -type l -lname '/*' | while read -r link; do
    rm "$link" && mkdir "$link"
  done
  touch "$dir/.ready"
fi
echo "$dir"
