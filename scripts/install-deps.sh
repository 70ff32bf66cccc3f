#!/usr/bin/env bash
# Installs every system package the build, the tests, the render host and the
# benchmark need. clang 22 (real-time checked build) comes from Debian's security
# archive, which the standard sources include.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source libgtest-dev libgmock-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev libgif-dev zlib1g-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
  xvfb xauth fonts-dejavu-core imagemagick sox libsox-fmt-all lame
  clang-22 libclang-rt-22-dev llvm-22 valgrind procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
