#!/usr/bin/env bash
# Puts a copy of SRC at DEST when its SHA-256 is SUM: place-checked.sh SRC DEST SUM
# The copy is written under a new name in DEST's folder, created exclusively, and renamed over
# DEST only once its hash matches, so DEST is never half written, a link planted at DEST is
# replaced rather than written through, and a copy that differs never becomes DEST. When it
# differs, an old DEST is removed too: it was not right either. Ends with status 1 then.
set -euo pipefail
src="$1" dest="$2" sum="$3"
dir="$(dirname "$dest")"
mkdir -p "$dir"
tmp="$(mktemp -u "$dir/.$(basename "$dest").XXXXXX")"
trap 'rm -f "$tmp"' EXIT
# noclobber: the shell creates the file exclusively and writes through that same descriptor.
(set -C && cat "$src" >"$tmp")
if [ "$(sha256sum <"$tmp" | cut -d' ' -f1)" != "$sum" ]; then
  rm -f "$dest"
  exit 1
fi
mv -f -T "$tmp" "$dest"
