#!/usr/bin/env bash
# system-tables.sh OUT: the system tables of a fresh server (the mysql database) into OUT, as
# the distribution's data\mysql: an anonymous local account and root without a password.
# Made by the host server in a private folder; nothing of the host's own server is read.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
as_root=()
[ "$(id -u)" = 0 ] && as_root=(--user=root)
if ! mariadb-install-db --no-defaults --datadir="$work/data" --auth-root-authentication-method=normal \
    --cross-bootstrap "${as_root[@]}" > "$work/log" 2>&1; then
  cat "$work/log" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$(dirname "$out")"
cp -r "$work/data/mysql" "$out"
chmod -R u+rwX,go+rX "$out"
