#!/usr/bin/env bash
# Fetches the Debian source packages that the build compiles itself into third_party/src/
# (git-ignored). Nothing of them is committed; the build applies our own small changes.
# Idempotent: returns at once when every package is already unpacked.
#   fetch-sources.sh --indexes   only enables the source indexes the fetch needs (the set-up's root
#                                step, when the fetch itself runs as the checkout's owner)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dest="$here/../third_party/src"
sources=(lua5.1 luabind zlib libxmp)

need=()
for s in "${sources[@]}"; do
  # apt-get source unpacks into <package>-<upstream version>/
  if ! compgen -G "$dest/$s-[0-9]*/" >/dev/null; then
    need+=("$s")
  fi
done
[ ${#need[@]} -eq 0 ] && exit 0

. "$here/setup/common.sh"

# apt-get source needs source indexes. Where the machine has none, add entries that mirror its own
# Debian package entries (same archive, mirror or proxy), in a file of our own.
etc=/etc/apt
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
has_own_deb_src() {
  grep -rqsE --exclude='qarn-deb-src.*' '^(Types:.*deb-src|deb-src )' "$etc/sources.list" "$etc/sources.list.d/" 2>/dev/null
}
if ! has_own_deb_src; then
  added=0 changed=0
  for format in list sources; do
    file="$etc/sources.list.d/qarn-deb-src.$format"
    entries="$("$here/setup/deb-src.sh" "$etc" "$codename" "$format")"
    if [ -z "$entries" ]; then
      [ -e "$file" ] && { as_root rm -f "$file"; changed=1; }
      continue
    fi
    added=1
    if [ "$(cat "$file" 2>/dev/null)" != "$entries" ]; then
      printf '%s\n' "$entries" | as_root tee "$file" >/dev/null
      changed=1
    fi
  done
  if [ "$added" -eq 0 ]; then
    echo "fetch-sources: no Debian $codename package entries in $etc/sources.list or $etc/sources.list.d/ to take source entries from" >&2
    exit 1
  fi
  if [ "$changed" -eq 1 ]; then
    echo "fetch-sources: enabling Debian source indexes from the machine's own package entries"
    apt_update
  fi
fi

[ "${1:-}" = --indexes ] && exit 0
mkdir -p "$dest"
cd "$dest"

# The release's own version of each: the one the build's changes are made for, and one that every
# archive serves (a security archive's pool may not carry the sources its index names).
targets=()
for s in "${need[@]}"; do targets+=("$s/$codename"); done
echo "fetch-sources: fetching ${need[*]} of $codename"
if ! apt-get source -qq "${targets[@]}"; then
  # Indexes may be stale on a machine that had deb-src lines already.
  apt_update
  apt-get source -qq "${targets[@]}"
fi
# Keep only the unpacked trees.
rm -f ./*.dsc ./*.tar.* ./*.diff.gz
