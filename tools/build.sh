#!/usr/bin/env bash
# Configures and builds into a folder: tools/build.sh [BUILD_DIR] [cmake options...] [--target NAME...]
# (every target unless some are named).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
options=() targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    shift
    targets=(--target "$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
jobs="${QARN_JOBS:-$(nproc)}"
cmake --build "$dir" -j "$jobs" "${targets[@]}"
