#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix (32-bit unless WINEARCH says win64), quietly.
# The prefix comes from WINEPREFIX (the tests set it); it is never ~/.wine.
set -e
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-run.sh: WINEPREFIX is not set" >&2
    exit 2
fi
export WINEARCH="${WINEARCH:-win32}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
