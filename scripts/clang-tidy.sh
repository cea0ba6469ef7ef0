#!/bin/sh
# Runs clang-tidy (the checked-in .clang-tidy) over the core and the POSIX layer:
#   scripts/clang-tidy.sh [FILE...]
# Exits non-zero when it reports anything, so CI can call it as it is.
set -e
cd "$(dirname "$0")/.."
build=build/clang-tidy
cmake --preset default -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
if [ $# -eq 0 ]; then
    set -- $(ls src/support/*.cpp src/identify/*.cpp src/list/*.cpp src/inventory/*.cpp src/platform/*.cpp src/platform/posix/*.cpp src/platform/posix/*/*.cpp)
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
out=$build/clang-tidy.log
: >"$out"
jobs=$(nproc 2>/dev/null || echo 4)
printf '%s\n' "$@" | xargs -P "$jobs" -n 4 "$tidy" -p "$build" --quiet >>"$out" 2>/dev/null || true
# A header's findings come once per file that includes it: count each once.
grep ': warning: \|: error: ' "$out" | sort -u >"$out.findings" || true
findings=$(wc -l <"$out.findings")
cat "$out.findings"
echo "clang-tidy: $findings findings in $# files (full output in $out)"
[ "$findings" -eq 0 ]
