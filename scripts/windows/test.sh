#!/usr/bin/env bash
# Cross-builds the Windows harness, then runs under Wine the Windows build's own tests and the
# tests that compare it with the Linux build (build/, which scripts/build.sh makes; run that
# first). Wine gets a private session: a fresh prefix, its own Xvfb display as the screen.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/windows/build.sh

session="$(mktemp -d)"
export WINEPREFIX="$session/prefix" WINEDEBUG=-all

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$session/display" > /dev/null 2>&1 &
xvfb=$!
cleanup() {
    /usr/lib/wine/wineserver -k > /dev/null 2>&1 || true
    kill "$xvfb" 2> /dev/null || true
    wait "$xvfb" 2> /dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT

for _ in $(seq 100); do
    [ -s "$session/display" ] && break
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$session/display")"
export DISPLAY

# The prefix is made while the display is there, so that Wine takes its screen size from it. The
# server then stays up between programs, with its background services started here, detached from
# the output pipes of the tests (which would otherwise stay open until those services end).
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p < /dev/null > /dev/null 2>&1
/usr/lib/wine/wine64 wineboot -i < /dev/null > /dev/null 2>&1

# A test program that Wine fails to start (no output at all, in a few hundredths of a second: seen
# once in a cold run, never again in 140 runs of the same tests) is started once more; a test that
# fails by itself fails both times.
ctest --test-dir build-windows --output-on-failure -j2 --repeat until-pass:2
ctest --test-dir build --output-on-failure -j2 -L wine
