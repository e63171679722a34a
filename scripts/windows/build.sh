#!/usr/bin/env bash
# Cross-builds the Windows harness, its reference instruments and its tests (Release) into
# build-windows/, installing what is missing first. Extra arguments go to the build tool.
set -euo pipefail
cd "$(dirname "$0")/../.."

QUORVELLA_MINGW_PREFIX="$(bash scripts/windows/setup.sh)"
export QUORVELLA_MINGW_PREFIX
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-x86_64-mingw.cmake > /dev/null
cmake --build build-windows "$@"
