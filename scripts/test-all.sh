#!/bin/sh
# The whole test suite: the POSIX and sanitizer presets, clang-tidy over the core and the
# POSIX layer, the POSIX suite under valgrind memcheck, the fuzz preset, the Debian packages,
# then the win32 preset under Wine.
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
# The fuzz targets build with libFuzzer and run their seeds once (campaigns: scripts/fuzz-campaign.sh).
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
build/fuzz/bin/make_fuzz_corpus build/fuzz/seeds >/dev/null
for fuzzer in build/fuzz/bin/*_fuzz; do
    target=$(basename "$fuzzer" _fuzz)
    "$fuzzer" -runs=0 "build/fuzz/seeds/$target" >"build/fuzz/$target.log" 2>&1 || { cat "build/fuzz/$target.log"; exit 1; }
done
echo "fuzz: $(ls build/fuzz/bin/*_fuzz | wc -l) targets built and ran their seeds"
# The Debian packages: built, checked by lintian, used unpacked; on CI also installed and purged.
echo "== debian packages"
if [ "${CI:-}" = true ]; then export VANDREL_INSTALL_PACKAGES="${VANDREL_INSTALL_PACKAGES:-1}"; fi
./tests/install/debian_packages.sh
# Last: the win32 build, whose oracle tests also play every scenario on build/default.
suite win32
