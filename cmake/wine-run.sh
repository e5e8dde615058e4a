#!/bin/sh
# Runs a cross-built Windows program under wine, quietly and without a display. The wine
# prefix is KAVO_WINEPREFIX, else build/wine under the source tree; it is made on first use.
here=$(cd "$(dirname "$0")/.." && pwd)
WINEPREFIX=${KAVO_WINEPREFIX:-$here/build/wine}
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
