#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need, fetches the Debian
# source packages built by the project and the loaders' test files from Debian's packages.
# Run as root in a checkout that belongs to another user, it installs as root and writes into the
# checkout as that user.
# Idempotent: quick when everything is there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/setup/common.sh"

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libssl-dev
  libsdl1.2-dev libsdl-mixer1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev
  libvorbis-dev libogg-dev libboost-dev
  libgif-dev libjpeg62-turbo-dev libjpeg-turbo-progs imagemagick
  fonts-dejavu-core dpkg-dev
  libxmp-dev libcurl4-openssl-dev assimp-utils valgrind
  gcc-arm-linux-gnueabi g++-arm-linux-gnueabi qemu-user
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Source packages that the build compiles itself, and the loaders' conformance files, written into
# the checkout as its owner: run as root in another user's checkout, only what needs root (the
# source indexes, fresh package lists) is done as root.
checkout="$(cd "$here/.." && pwd)"
if [ "$(id -u)" -eq 0 ]; then
  "$here/fetch-sources.sh" --indexes
fi
for step in "$here/fetch-sources.sh" "$here/setup/fetch-corpus.sh"; do
  status=0
  as_owner_of "$checkout" "$step" || status=$?
  if [ "$status" -eq "$needs_root_step" ]; then
    apt_update
    status=0
    as_owner_of "$checkout" "$step" || status=$?
    [ "$status" -ne "$needs_root_step" ] || echo "setup: $step needs fresh package lists still after an update" >&2
  fi
  [ "$status" -eq 0 ] || exit "$status"
done
