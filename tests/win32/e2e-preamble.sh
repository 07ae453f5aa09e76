# Sourced by the end-to-end scripts, with prefix, work, here and needed (the built files the script
# runs on) set: exit 77 when one is not built; else the run's private Wine prefix as WINEPREFIX,
# WORKDIR emptied and made absolute, and the checks of a transcript.
for built in "${needed[@]}"; do
  [ -e "$built" ] || { echo "$built is not built: run scripts/build.sh, scripts/build-windows.sh (scripts/test.sh does)"; exit 77; }
done
bash "$here/../../scripts/wine-prefix.sh" --32-bit
export WINEDEBUG=-all WINEDLLOVERRIDES="winebrowser.exe,winemenubuilder.exe,winedbg.exe=d"
WINEPREFIX=$(bash "$here/../../scripts/wine-prefix.sh" "$prefix")
export WINEPREFIX
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect TRANSCRIPT FRAGMENT: a line of the transcript holds the fragment.
expect() { grep -qF -- "$2" "$1" || fail "$(basename "$1"): no line with: $2"; }
# transcript NAME ENDS: waits until $work/NAME.txt has ENDS lines "end" or "exit N" (Setup's and
# each suite's: the suite runs on after Setup has ended), then shows it.
transcript() {
  for _ in $(seq 600); do
    [ "$(grep -cxE 'end|exit [0-9]+' "$work/$1.txt" 2>/dev/null)" -ge "$2" ] && break
    sleep 0.1
  done
  echo "---- $1 transcript"
  cat "$work/$1.txt"
}
