#!/usr/bin/env bash
# wine-ui.sh PROGRAM [ARGS...]: runs a Windows program under Wine with windows on a private
# virtual screen: Xvfb and one Wine desktop window, so no window manager is needed and nothing
# shows on the host (KORVA_WINE_DESKTOP: its size, default 1200x900). Exits with the program's
# status: the desktop (explorer) always ends with 0, so the program runs from a batch file
# inside it that writes its ERRORLEVEL to a file.
set -euo pipefail
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
{
  printf '@echo off\r\n'
  line="\"$program\""
  for a in "$@"; do
    a=${a//%/%%}
    # Quoted only where a blank or an operator would split or redirect it.
    if [[ $a =~ [[:space:]\&\|\<\>\^\(\)] || -z $a ]]; then a="\"$a\""; fi
    line+=" $a"
  done
  printf '%s\r\n' "$line"
  printf '> "%s" echo %%errorlevel%%\r\n' "$(winpath "$work/status")"
} >"$work/run.bat"
# KORVA_WINE_DESKTOP: the desktop's size, WIDTHxHEIGHT (the work area a window gets).
desktop=${KORVA_WINE_DESKTOP:-1200x900}
xvfb-run -a -s "-screen 0 $((${desktop%x*} + 80))x$((${desktop#*x} + 80))x24" \
  wine explorer /desktop=korva,"$desktop" cmd /c "$(winpath "$work/run.bat")"
status=$(tr -dc '0-9-' <"$work/status" 2>/dev/null || true)
exit "${status:-1}"
