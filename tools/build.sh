#!/usr/bin/env bash
# Configures and builds into a folder: tools/build.sh [BUILD_DIR] [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
jobs="${QARN_JOBS:-$(nproc)}"
cmake --build "$dir" -j "$jobs"
