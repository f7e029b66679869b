#!/usr/bin/env bash
# Installs the Debian packages Pelmora needs to build, test and render; with --peers also the LV2
# effects that bench/peers.sh measures against.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkgconf git patch
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libcurl4-openssl-dev libjack-jackd2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth lilv-utils lv2-dev liblilv-dev libsndfile1-dev
  clang-14 libclang-rt-14-dev
  jalv jackd2 jack-tools ardour
  help2man
  # bench/window-cpu.sh: the display's work area set with xprop, the sound played through JACK
  x11-utils libasound2-plugins
)

# The Debian LV2 effects bench/peers.sh measures Pelmora against (`make bench-peers`); only with
# --peers, as nothing else needs them.
if [ "${1:-}" = "--peers" ]; then
  packages+=(calf-plugins lsp-plugins-lv2 x42-plugins swh-lv2 mda-lv2 zam-plugins)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
