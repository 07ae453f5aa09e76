#!/usr/bin/env bash
# Cross-compiles Setup.exe, suiterun.exe and KORVALib.dll, 32-bit for Windows 2000 SP4 to 7,
# with mingw-w64 into build-windows/ (or $KORVA_WINDOWS_BUILD), lays out the distribution in
# build-windows/dist/ and zips it;
# KORVA_WERROR=1 makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${KORVA_WINDOWS_BUILD:-build-windows}
werror=OFF
[[ ${KORVA_WERROR:-0} == 1 ]] && werror=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build "$build" -j"${KORVA_JOBS:-$(nproc)}"

# The distribution as the sample lays it out: Setup at the root, the suite, the library in
# data\, the documents and the installer folders. The folders stay empty: the packages the
# Linux build makes install the simulated machine's programs, and the WiX sources they are made
# from are no part of a distribution. No TABCTL32.ocx: the sample's is a placeholder, which
# RegisterOCX.bat would copy into the system folder and register; the windows use Windows' own
# tab control, and the script's lines for it find no file, as on a CD without it.
dist=$build/dist
rm -rf "$dist"
mkdir -p "$dist/Support_Files" "$dist/data" "$dist/readme"
cp "$build/bin/Setup.exe" "$dist/"
cp "$build/bin/suiterun.exe" "$dist/Support_Files/"
cp "$build/bin/KORVALib.dll" "$dist/data/"
sample=examples/distribution
if [ -d "$sample" ]; then
  (cd "$sample" && find . -type d -not -path '*/wix*') | while read -r d; do mkdir -p "$dist/$d"; done
  # Placeholders and documents of the sample; programs built here are not replaced.
  (cd "$sample" && find . -type f -not -path '*/wix/*' -not -iname TABCTL32.ocx) | while read -r f; do
    [ -e "$dist/$f" ] || cp "$sample/$f" "$dist/$f"
  done
fi
mkdir -p "$dist/Java_1.6.0_12" "$dist/KORVA"
rm -f "$build/korva-suite-windows.zip"
(cd "$dist" && zip -qr -X ../korva-suite-windows.zip .)
echo "$build/dist"
