#!/usr/bin/env bash
# Sets up what is missing, builds Quorvel (Release) and starts it.
# Arguments go to the program: a project folder, for example.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" Quorvel
app="${QUORVEL_BUILD_DIR:-$root/build}/Quorvel_artefacts/Release/Quorvel"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Quorvel needs a display; none is set. Start it under one, e.g.: xvfb-run -a $app ${*:-}" >&2
  exit 1
fi
exec "$app" "$@"
