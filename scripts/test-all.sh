#!/bin/sh
# Builds the POSIX, sanitizer and win32 presets and runs their test suites (win32 under Wine).
set -e
cd "$(dirname "$0")/.."
for preset in default asan win32; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
