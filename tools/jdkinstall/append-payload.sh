#!/bin/sh
# append-payload.sh STUB PAYLOAD OUT: OUT is STUB, then PAYLOAD, then a 32-byte trailer
# "KORVA-PAYLOAD" + the payload's size in 19 digits, as the installer looks for it.
set -e
mkdir -p "$(dirname "$3")"
cat "$1" "$2" > "$3.tmp"
printf 'KORVA-PAYLOAD%019d' "$(stat -c %s "$2")" >> "$3.tmp"
chmod 755 "$3.tmp"
mv "$3.tmp" "$3"
