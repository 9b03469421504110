#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need, fetches the Debian
# source packages built by the project and the loaders' test files from Debian's packages.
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

# Source packages that the build compiles itself, and the loaders' conformance files.
"$here/fetch-sources.sh"
"$here/setup/fetch-corpus.sh"
