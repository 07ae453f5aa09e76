#!/usr/bin/env bash
# wine-prefix.sh DIR [--fresh]
# Makes the private Wine prefix of a test run in DIR (once: wineboot takes seconds) and prints
# DIR. Safe to call from tests running side by side: the first makes it, the others wait.
# --fresh throws an existing prefix away first (the start of a test run).
set -euo pipefail
dir=${1:?usage: wine-prefix.sh DIR [--fresh]}
mkdir -p "$(dirname "$dir")"
dir=$(cd "$(dirname "$dir")" && pwd)/$(basename "$dir")
exec 9>"$dir.lock"
flock 9
if [ "${2:-}" = "--fresh" ]; then
  WINEPREFIX="$dir" wineserver -k 2>/dev/null || true
  rm -rf "$dir"
fi
if [ ! -e "$dir/.ready" ]; then
  rm -rf "$dir"
  # No display, no desktop integration, no Mono or Gecko downloads: a bare prefix.
  WINEPREFIX="$dir" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    DISPLAY= wineboot -i >/dev/null 2>&1
  WINEPREFIX="$dir" wineserver -w
  # The user's folders are the prefix's own, not links into the host's home: a program's
  # folder walks (the suite's searches) see a Windows machine, not the host.
  find "$dir/drive_c/users" -type l -lname '/*' | while read -r link; do
    rm "$link" && mkdir "$link"
  done
  touch "$dir/.ready"
fi
echo "$dir"
