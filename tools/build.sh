#!/usr/bin/env bash
# Configures (once) and builds Quorvel in build/ (Release). Extra arguments are targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build}"
jobs="${QUORVEL_JOBS:-$(nproc)}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
if (($# > 0)); then
  for t in "$@"; do cmake --build "$build" --parallel "$jobs" --target "$t"; done
else
  cmake --build "$build" --parallel "$jobs"
fi
