#!/usr/bin/env bash
# Installs whatever is missing, then configures and builds (Release) into build/.
# Extra arguments go to the build tool, for example: scripts/build.sh --target quorvella-harness
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build "$@"
