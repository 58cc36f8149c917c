#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test (under a virtual display).
# Extra arguments go to ctest, e.g. -L engine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh"
build="${QUORVEL_BUILD_DIR:-$root/build}"
cd "$build"
run() { xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --timeout 600 "$@"; }
if (($# > 0)); then
  run --parallel "${QUORVEL_JOBS:-$(nproc)}" "$@"
  exit
fi
# The JACK tests time audio between clients of a server that runs without real-time priority
# here: they run alone, after the others, so that no other test takes the cores from it.
status=0
run --parallel "${QUORVEL_JOBS:-$(nproc)}" -E 'Jack' || status=$?
run --parallel 1 -R 'Jack' || status=$?
exit "$status"
