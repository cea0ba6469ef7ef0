#!/bin/sh
# The whole test suite: the POSIX and sanitizer presets, clang-tidy over the core and the
# POSIX layer, the POSIX suite under valgrind memcheck, then the win32 preset under Wine.
set -e
cd "$(dirname "$0")/.."
suite() {
    echo "== $1"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    ctest --preset "$1"
}
suite default
suite asan
echo "== clang-tidy"
./scripts/clang-tidy.sh
# The POSIX suite and the fuzz replays once more under valgrind memcheck (a few minutes).
echo "== valgrind"
./scripts/valgrind.sh build/default
# Last: the win32 build, whose oracle tests also play every scenario on build/default.
suite win32
