#!/usr/bin/env bash
# make-icon.sh PICTURE OUT.ico: a Windows icon from a text picture (see
# platform/win32ui/korva-icon.txt): one 32 x 32 image of 32-bit pixels with its AND mask, so
# Windows before XP, which ignores the alpha, still sees the transparent pixels.
set -euo pipefail
picture=$1 out=$2
declare -A colour
rows=()
while IFS= read -r line; do
  [[ $line == \#* || -z $line ]] && continue
  if [[ $line =~ ^(.)\ (none|#[0-9A-Fa-f]{6})$ ]]; then
    colour[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  else
    rows+=("$line")
  fi
done <"$picture"
size=32
((${#rows[@]} == size)) || { echo "$picture: $size rows expected, ${#rows[@]} found" >&2; exit 1; }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
pixels=$((size * size * 4)) mask=$((size * size / 8))
image=$((40 + pixels + mask))
{
  # The directory: one 32 x 32 image of 32 bits, right after the 6 + 16 bytes of headers.
  printf '%b' "$(le16 0)$(le16 1)$(le16 1)"
  printf '%b' "\\x20\\x20\\x00\\x00$(le16 1)$(le16 32)$(le32 $image)$(le32 22)"
  # BITMAPINFOHEADER: the height counts the pixels and the mask.
  printf '%b' "$(le32 40)$(le32 $size)$(le32 $((size * 2)))$(le16 1)$(le16 32)$(le32 0)$(le32 $((pixels + mask)))"
  printf '%b' "$(le32 0)$(le32 0)$(le32 0)$(le32 0)"
  # Pixels bottom row first, as blue, green, red, alpha; then the mask, 1 where transparent.
  maskbits=""
  for ((y = size - 1; y >= 0; y--)); do
    row=${rows[y]}
    ((${#row} == size)) || { echo "$picture: row $((y + 1)) is not $size wide" >&2; exit 1; }
    line="" bits=0 n=0
    for ((x = 0; x < size; x++)); do
      c=${row:x:1}
      v=${colour[$c]:-}
      [ -n "$v" ] || { echo "$picture: '$c' has no colour" >&2; exit 1; }
      if [ "$v" = none ]; then
        line+="\\x00\\x00\\x00\\x00" bits=$((bits << 1 | 1))
      else
        line+="\\x${v:5:2}\\x${v:3:2}\\x${v:1:2}\\xff" bits=$((bits << 1))
      fi
      if (((x + 1) % 8 == 0)); then
        maskbits+=$(printf '\\x%02x' $bits)
        bits=0
      fi
    done
    printf '%b' "$line"
  done
  printf '%b' "$maskbits"
} >"$out.tmp"
mv "$out.tmp" "$out"
