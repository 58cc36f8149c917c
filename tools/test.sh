#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test (under a virtual display).
# Extra arguments go to ctest, e.g. -L engine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"
build="${QUORVEL_BUILD_DIR:-$root/build}"
cd "$build"
exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --timeout 600 --parallel "${QUORVEL_JOBS:-$(nproc)}" "$@"
