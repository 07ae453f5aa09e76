#!/usr/bin/env bash
# check-imports.sh LIST FILE|FOLDER...: fails when a Windows program or library (a folder: each
# .exe, .dll and .ocx in it and below) could not load on
# Windows 2000 SP4: an import by name that LIST (windows2000-exports.txt) does not hold, an
# import by ordinal, delay-loaded imports (not checked here), or a PE header asking for a newer
# Windows than 5.0. Prints each fault; exit 0 when there is none, 77 (skipped) when a file or
# folder named is not there (the Windows build not built).
set -euo pipefail
list=$1
shift
files=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$arg" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.ocx' \) -print0 | sort -z)
  elif [ -e "$arg" ]; then
    files+=("$arg")
  else
    echo "$arg is not built: run scripts/build-windows.sh (scripts/test.sh does)"
    exit 77
  fi
done
objdump=${KORVA_OBJDUMP:-i686-w64-mingw32-objdump}
known=$(mktemp)
trap 'rm -f "$known"' EXIT
# "DLL function" in upper-case library names, as the loader compares them.
awk '/^[[:space:]]*(#|$)/ { next } /^\[/ { dll = toupper(substr($1, 2, length($1) - 2)); next }
     { print dll, $1 }' "$list" | sort -u >"$known"
faults=0
for file in "${files[@]}"; do
  if ! dump=$("$objdump" -p "$file" 2>&1); then
    echo "$file: not a Windows program or library: $dump"
    faults=$((faults + 1))
    continue
  fi
  while read -r fault; do
    echo "$(basename "$file"): $fault"
    faults=$((faults + 1))
  done < <(awk -v known="$known" '
    BEGIN { while ((getline line < known) > 0) ok[line] = 1 }
    /^Major(OSystem|Subsystem)Version/ && $2 + 0 > 5 { print $1 " " $2 ": newer than Windows 2000 (5.0)" }
    /Delay Import Directory/ && $3 != "00000000" { print "delay-loaded imports, which this check does not read" }
    /^The Import Tables/ { inImports = 1 }
    /^The (Export|Resource|Delay)/ { inImports = 0 }
    inImports && /DLL Name:/ { dll = toupper($3) }
    inImports && /^\t[0-9a-f]+\t +[0-9]+ +/ {
      name = $3
      if (name == "<none>") print dll " ordinal " $2 ": imported by ordinal"
      else if (!((dll " " name) in ok)) print dll " " name ": not exported by Windows 2000 SP4"
    }' <<<"$dump")
done
((faults == 0)) || { echo "$faults import fault(s)"; exit 1; }
echo "imports of ${#files[@]} file(s): all on Windows 2000 SP4"
