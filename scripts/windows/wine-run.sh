#!/bin/sh
# Runs a Windows program under Wine (64-bit), quietly: Wine's own debug and fix-me messages
# would otherwise mix with the program's output. The caller chooses WINEPREFIX.
WINEDEBUG="${WINEDEBUG:--all}" exec /usr/lib/wine/wine64 "$@"
