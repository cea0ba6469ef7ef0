#!/bin/sh
# Runs every fuzz target (or the ones named) with libFuzzer for a given time, all at once:
#   scripts/fuzz-campaign.sh [SECONDS [TARGET...]]     (FUZZ_FORKS=N: N workers per target)
# Builds the fuzz preset, starts from the seed corpus, keeps the grown corpus in
# build/fuzz/campaign/corpus/<target>, crashing inputs in build/fuzz/campaign/artifacts/<target>,
# the logs beside them, and prints runs, coverage and findings per target. Each target runs
# in libFuzzer's fork mode and goes on after a crash, so one known fault hides no other.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
cmake --preset fuzz >/dev/null
work=build/fuzz/campaign
if [ $# -eq 0 ]; then
    set -- $(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')
fi
# Only the fuzz programs: the shared library is no part of a campaign.
targets=make_fuzz_corpus
for target in "$@"; do targets="$targets ${target}_fuzz"; done
cmake --build build/fuzz --target $targets >/dev/null
"build/fuzz/bin/make_fuzz_corpus" "$work/seeds" >/dev/null
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=""
for target in "$@"; do
    mkdir -p "$work/corpus/$target" "$work/artifacts/$target"
    cp -n "$work/seeds/$target"/* "$work/corpus/$target"/ 2>/dev/null || true
    case $target in
        version_resource|registry_file) max_len=16384 ;;
        exe_path) max_len=131072 ;;
        *) max_len=4096 ;;
    esac
    "build/fuzz/bin/${target}_fuzz" "$work/corpus/$target" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout=20 -fork="${FUZZ_FORKS:-1}" -ignore_crashes=1 -artifact_prefix="$work/artifacts/$target/" \
        >"$work/$target.log" 2>&1 &
    pids="$pids $!"
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done
printf '%-18s %12s %8s %8s %8s %s\n' target runs cov ft corpus findings
for target in "$@"; do
    log="$work/$target.log"
    line=$(grep -E '^#[0-9]+' "$log" | tail -1)
    runs=$(echo "$line" | sed -n 's/^#\([0-9]*\).*/\1/p')
    cov=$(echo "$line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    corpus=$(ls "$work/corpus/$target" | wc -l)
    findings=$(ls "$work/artifacts/$target" | wc -l)
    printf '%-18s %12s %8s %8s %8s %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$findings"
done
exit $status
