#!/bin/sh
# Creates (init) or stops (stop) the build tree's Wine prefix named by WINEPREFIX.
# WINEARCH (default win32) chooses the kind of prefix that init makes.
set -e
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-prefix.sh: WINEPREFIX is not set" >&2
    exit 2
fi
export WINEARCH="${WINEARCH:-win32}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
case "$1" in
    init)
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            mkdir -p "$WINEPREFIX"
            wineboot -i >/dev/null 2>&1
        fi
        wineserver -w
        ;;
    stop)
        wineserver -k 2>/dev/null || true
        ;;
    *)
        echo "usage: wine-prefix.sh init|stop" >&2
        exit 2
        ;;
esac
