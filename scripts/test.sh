#!/usr/bin/env bash
# Builds everything and runs the whole test suite. The tests start and stop the servers they
# need themselves.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
cd build
ctest --output-on-failure -j2
