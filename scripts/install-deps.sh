#!/usr/bin/env bash
# Installs the Debian packages Pelmora needs, by set:
#   build  building the plug-ins and the render tool, and running the tool (`make`, `make demo`,
#          `make install`)
#   test   everything else the tests, sanitizer builds, fuzzers and benchmarks use (`make test`)
#   peers  the LV2 effects bench/peers.sh measures Pelmora against (`make bench-peers`)
# With no set, build and test. --dry-run prints the packages of the sets and the ones this machine
# lacks, and installs nothing.
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build ccache pkgconf patch
  juce-modules-source
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libcurl4-openssl-dev libjack-jackd2-dev
  libsndfile1-dev libsoxr-dev libebur128-dev libcli11-dev
  help2man
  # bench/window-cpu.sh: the display's work area set with xprop, the sound played through JACK
  x11-utils libasound2-plugins
)

test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth lilv-utils lv2-dev liblilv-dev sox
  clang-14 libclang-rt-14-dev
  jalv jackd2 jack-tools ardour lv2file
)

peers_packages=(calf-plugins lsp-plugins-lv2 x42-plugins swh-lv2 mda-lv2 zam-plugins dragonfly-reverb-lv2)

usage() {
  echo "usage: $0 [--dry-run] [build] [test] [peers]" >&2
  exit 2
}

dry_run=false
sets=()
for arg in "$@"; do
  case "$arg" in
    --dry-run) dry_run=true ;;
    build | test | peers) sets+=("$arg") ;;
    *) usage ;;
  esac
done
[ ${#sets[@]} -gt 0 ] || sets=(build test)

packages=()
for set in "${sets[@]}"; do
  list="${set}_packages[@]"
  packages+=("${!list}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if $dry_run; then
  echo "sets: ${sets[*]}"
  echo "packages: ${packages[*]}"
  echo "missing: ${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
