#!/bin/sh
# Runs a cross-built Windows program under wine, quietly and without a display: the one place
# that sets wine's environment, for ctest (the emulator of both Windows builds) and ./dev. The
# wine prefix is KAVO_WINEPREFIX, else build/wine under the source tree. The first caller
# makes it while the others wait, so tests may start in parallel on a fresh machine.
here=$(cd "$(dirname "$0")/.." && pwd)
WINEPREFIX=${KAVO_WINEPREFIX:-$here/build/wine}
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
ready=$WINEPREFIX/.kavo-ready
if [ ! -f "$ready" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            echo "making the wine prefix $WINEPREFIX" >&2
            wineboot --init && wineserver --wait && touch "$ready"
        fi
    ) 9> "$WINEPREFIX.lock" || exit 1
fi
exec wine "$@"
