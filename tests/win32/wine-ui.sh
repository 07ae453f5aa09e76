#!/usr/bin/env bash
# wine-ui.sh COMMAND...: runs a Wine command with windows on a private virtual screen: Xvfb and
# one Wine desktop window, so no window manager is needed and nothing shows on the host.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" wine explorer /desktop=korva,1200x900 "$@"
