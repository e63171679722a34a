#!/usr/bin/env bash
# Installs whatever is missing, builds (Release) into build/ and makes the Debian package of the
# harness there: build/quorvella-harness_VERSION_ARCH.deb, whose path it prints last. Install it
# with: sudo apt install ./build/quorvella-harness_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh --target quorvella-harness quorvella-vst3-shim quorvella_docs
(cd build && cpack -B . > /dev/null)
ls "$PWD"/build/quorvella-harness_*_"$(dpkg --print-architecture)".deb
