#!/bin/sh
# Runs the POSIX test suite and the fuzz corpus replays under valgrind memcheck:
#   scripts/valgrind.sh [BUILD_DIR]        (default build/default, built first)
# Fails on any memcheck error (invalid access, uninitialised use, definite or
# indirect leak); a test that fails on its own assertions is reported apart.
set -e
cd "$(dirname "$0")/.."
if [ "$1" = "--one" ]; then
    # One program: scripts/valgrind.sh --one OUT PROGRAM
    out=$2
    name=$(basename "$3")
    args=""
    case $name in
        *_replay) args="$out/corpus/${name%_replay}" ;;
    esac
    status=0
    # Each program runs in a folder of its own, so what it makes lands in the build tree.
    mkdir -p "$out/run/$name"
    cd "$out/run/$name"
    # Tests that replace operator new and delete (to make allocations fail) keep their
    # own: memcheck then checks the malloc and free beneath them.
    valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --show-leak-kinds=definite,indirect --soname-synonyms=somalloc=nouserintercepts --log-file="$out/$name.%p.log" "$3" $args >"$out/$name.out" 2>&1 ||
        status=$?
    echo "$name $status" >>"$out/status"
    # What the program made (Wine prefixes among it) goes; its logs stay in $out.
    cd "$out" && rm -rf "$out/run/$name"
    exit 0
fi
build=${1:-build/default}
[ -f "$build/CMakeCache.txt" ] || cmake --preset default >/dev/null
cmake --build "$build" >/dev/null
build=$(cd "$build" && pwd)
out=$build/valgrind
rm -rf "$out"
mkdir -p "$out"
"$build/bin/make_fuzz_corpus" "$out/corpus" >/dev/null
jobs=$(nproc 2>/dev/null || echo 4)
ls "$build"/bin/*_test "$build"/bin/*_replay | xargs -P "$jobs" -n 1 "$0" --one "$out"
memcheck=0
failed=""
while read -r name status; do
    case $status in
        0) ;;
        99) memcheck=1; echo "memcheck errors: $name (see $out/$name.*.log)" ;;
        *) failed="$failed $name" ;;
    esac
done <"$out/status"
echo "valgrind: $(wc -l <"$out/status") programs; memcheck errors: $([ $memcheck -eq 0 ] && echo none || echo found);" \
    "tests failing on their own:${failed:- none}"
exit $memcheck
