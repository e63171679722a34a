#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Linux build's tests, then the Windows
# build's under Wine. The tests start and stop the servers they need themselves; the Wine session
# is set up by scripts/windows/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
(cd build && ctest --output-on-failure -j2 -LE wine)
bash scripts/windows/test.sh
