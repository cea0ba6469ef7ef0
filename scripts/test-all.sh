#!/bin/sh
# Builds the POSIX, sanitizer and win32 presets and runs their test suites (win32 under Wine),
# then the POSIX suite under valgrind.
set -e
cd "$(dirname "$0")/.."
for preset in default asan win32; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
# The POSIX suite and the fuzz replays once more under valgrind memcheck (a few minutes).
echo "== valgrind"
./scripts/valgrind.sh build/default
