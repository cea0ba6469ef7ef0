#!/bin/sh
# Makes the seed corpus of every fuzz target from the test fixtures:
#   scripts/make-fuzz-corpus.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR is a configured build tree (default build/default); the corpus goes
# to OUT_DIR/<target>/ (default BUILD_DIR/fuzz/corpus).
set -e
cd "$(dirname "$0")/.."
build=${1:-build/default}
out=${2:-$build/fuzz/corpus}
cmake --build "$build" --target make_fuzz_corpus >/dev/null
"$build/bin/make_fuzz_corpus" "$out"
echo "seed corpus in $out"
