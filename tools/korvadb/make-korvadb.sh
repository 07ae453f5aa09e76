#!/usr/bin/env bash
# make-korvadb.sh SQL README OUT.jar WORKDIR   (MARIADBD and JAR name the programs, default from PATH)
# Builds the default database from SQL on a private server (its own data folder and socket under
# WORKDIR, no network, no option files) and archives the database folder's table files, with
# README as readme/readme.txt, into OUT.jar. The server is stopped however the build ends.
set -euo pipefail
sql=$1 readme=$2 out=$3 work=$4
db=korvadb20100830
rm -rf "$work"
mkdir -p "$work/data"
work=$(cd "$work" && pwd)
# A Unix socket path has room for about 100 bytes; a deep build tree uses a short folder instead.
sockdir=$work
if [ ${#sockdir} -gt 90 ]; then
  sockdir=$(mktemp -d)
fi
sock=$sockdir/server.sock

server=""
finish() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  [ "$sockdir" = "$work" ] || rm -rf "$sockdir"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP # so that finish runs when the build is stopped too

user=()
[ "$(id -u)" = 0 ] && user=(--user=root) # the server refuses to run as root unless told to
"${MARIADBD:-mariadbd}" --no-defaults "${user[@]}" --datadir="$work/data" --socket="$sock" --skip-networking \
  --skip-grant-tables --innodb=OFF --default-storage-engine=MyISAM --skip-log-bin \
  --pid-file="$work/server.pid" --log-error="$work/server.log" 2>>"$work/server.log" &
server=$!
for _ in $(seq 300); do
  [ -S "$sock" ] && mariadb-admin --no-defaults --socket="$sock" ping >/dev/null 2>&1 && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "make-korvadb: the server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
mariadb --no-defaults --socket="$sock" --batch < "$sql"
mariadb --no-defaults --socket="$sock" -e "FLUSH TABLES"
# A clean shutdown leaves the table files closed and complete.
mariadb-admin --no-defaults --socket="$sock" shutdown
wait "$server"
server=""

mkdir -p "$work/data/$db/readme"
cp "$readme" "$work/data/$db/readme/readme.txt"
mkdir -p "$(dirname "$out")"
rm -f "$out.tmp"
(cd "$work/data/$db" && "${JAR:-jar}" cfM "$out.tmp" .)
mv "$out.tmp" "$out"
rm -rf "$work"
