#!/usr/bin/env bash
# Installs Debian's LV2 instruments of the corpus and holds the harness's verdicts on them to the
# committed table (tests/corpus/verdicts.md): a render, a two-job batch and the check suite at
# level 5 on each, with the harness built first. Exits 1 when a verdict changed.
# Instrument names as arguments run only those. Runs unattended.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(mda-lv2 dpf-plugins-lv2 synthv1-lv2 padthv1-lv2 zynaddsubfx-lv2 calf-plugins avldrums.lv2)

bash scripts/install-packages.sh "${packages[@]}"

bash scripts/build.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The instruments are judged as a user without a display meets them: no X server, their own
# home folder (the Qt-based ones write settings there).
mkdir -p "$work/home"
env -u DISPLAY HOME="$work/home" python3 tests/corpus/corpus.py build/quorvella-harness tests/corpus/verdicts.md "$work" "$@"
