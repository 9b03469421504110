#!/usr/bin/env bash
# Fetches the Debian source packages that the build compiles itself into third_party/src/
# (git-ignored). Nothing of them is committed; the build applies our own small changes.
# Idempotent: returns at once when every package is already unpacked.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dest="$here/../third_party/src"
sources=(lua5.1 luabind zlib libxmp)

mkdir -p "$dest"
cd "$dest"

need=()
for s in "${sources[@]}"; do
  # apt-get source unpacks into <package>-<upstream version>/
  if ! compgen -G "$s-[0-9]*/" >/dev/null; then
    need+=("$s")
  fi
done
[ ${#need[@]} -eq 0 ] && exit 0

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get source needs source indexes; enable them once with a sources file of our own.
has_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
if ! has_deb_src; then
  echo "fetch-sources: enabling Debian source indexes"
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  as_root tee /etc/apt/sources.list.d/qarn-deb-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
fi

echo "fetch-sources: fetching ${need[*]}"
if ! apt-get source -qq "${need[@]}"; then
  # Indexes may be stale on a machine that had deb-src lines already.
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get source -qq "${need[@]}"
fi
# Keep only the unpacked trees.
rm -f ./*.dsc ./*.tar.* ./*.diff.gz
