#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the harness needs.
# Idempotent: packages already present are left as they are. Runs unattended.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev jackd2
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libgl-dev fonts-dejavu-core
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    googletest libgtest-dev
    xvfb xauth x11-utils
    zam-plugins
    sox lame python3 python3-jsonschema libxml2-utils
    chromium
    gdb
    man-db file
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time scheduling at install time; answer it in advance.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
