#!/usr/bin/env bash
# Installs, with apt-get, exactly the Debian packages Quorvel needs that are missing.
# Does nothing when they are all present. With QUORVEL_SETUP_NO_MCP_CLIENT=1 (the fuzzing
# tree's set-up: it runs no tests) node, npm and the MCP client are left out.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake pkg-config ccache python3
  # JUCE and the system libraries it is built against (Debian strips the bundled codecs)
  juce-modules-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libfreetype-dev
  libx11-dev libxext-dev libxcomposite-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  lv2-dev
  # update signatures (libcrypto) and unpacking updates
  libssl-dev unzip
  # engine: time-stretch, FFT
  libsoundtouch-dev libfftw3-dev
  # MP3 decoding
  libmpg123-dev
  # outside XML: the reader of edits, DAWproject files, presets and settings
  libexpat1-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool xclip
  # the end-to-end test's synthetic input (XTest)
  libxtst-dev
  # update tests: release archives and a self-signed HTTPS feed
  zip openssl
  # benchmark peers
  ecasound soundstretch
  # render and loudness tests: fixtures and read-backs (sox, soxi), the loudness reference;
  # sox's MP3 writer for the browser's length tests
  sox libsox-fmt-mp3 libebur128-dev libsndfile1-dev
  # device benchmark peers: lv2bench/lv2ls and the x42 EQ
  lilv-utils
  # the JACK server real-time tests start (`jackd -d dummy`); its debconf question on
  # real-time priority is answered "no" by the non-interactive front end below
  jackd2
  # LV2 plug-ins the hosting tests load for real (a trim, a limiter with latency, a sampler)
  x42-plugins lsp-plugins-lv2
  # dynamics benchmark peers: Calf's and ZAM's dynamics plug-ins
  calf-plugins zam-plugins
  # OSC tests: oscsend, a sender of single OSC messages
  liblo-tools
  # DAWproject tests: xmllint checks the files they write against the format's schema
  libxml2-utils
  # the brain's signal work: arrays, filters and spectra, tempo, onsets and pitch; loudness
  python3-numpy python3-scipy python3-aubio libebur128-1
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# Node and npm run the official MCP client of the MCP server's tests. Debian's npm is
# installed only when npm itself is missing: a node package that carries its own npm
# clashes with it.
if [[ -z "${QUORVEL_SETUP_NO_MCP_CLIENT:-}" ]]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi

if ((${#missing[@]} > 0)); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The pinned MCP client, installed from its lock file when missing or older than the lock.
mcp_client="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/app/mcp"
if [[ -z "${QUORVEL_SETUP_NO_MCP_CLIENT:-}" ]] && [[ ! -d "$mcp_client/node_modules" || "$mcp_client/package-lock.json" -nt "$mcp_client/node_modules" ]]; then
  (cd "$mcp_client" && npm ci --no-audit --no-fund && touch node_modules)
fi
