#!/bin/sh
# Builds the release and win32 presets, runs every benchmark natively and under Wine on the same
# scenario (the sample prefix, then the realistic one), and writes docs/performance.md.
# Tunables: BENCH_REPETITIONS (5), BENCH_MIN_TIME in seconds (0.05), BENCH_COLD_SAMPLES (31).
set -eu
cd "$(dirname "$0")/.."
REPS=${BENCH_REPETITIONS:-5}
MIN_TIME=${BENCH_MIN_TIME:-0.05}
COLD=${BENCH_COLD_SAMPLES:-31}

P=$(pwd)/build/release/bench     # the POSIX prefixes and the results (absolute, as a host names a prefix)
W=$(pwd)/build/win32/bench       # the Wine prefix
OUT=$P/results
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY || true

echo "== building the release and win32 presets"
cmake --preset release >/dev/null
cmake --build build/release --target vandrel_bench vandrel_cold_bench vandrel_make_sample vandrel_tool
cmake --preset win32 -DVANDREL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/win32 --target vandrel_bench vandrel_cold_bench vandrel_make_sample

NATIVE=build/release/bin
WIN=build/win32/bin
GB_FLAGS="--benchmark_repetitions=$REPS --benchmark_report_aggregates_only=true --benchmark_min_time=$MIN_TIME"
WORK_CASES='^(UpdateList|GetBrowserVersion|GetShortExePath|KString_Format|Floor/(StatPath|ReadVersionBytes|snprintf))'
WORLD_CASES='^(GetBrowserPathList|SaveBrowserPathList|Floor/(Append|AtomicRewrite|ReadHives))'
INVENTORY_CASES='^(ListInstalledBrowsers|Floor/ReadHives)'

# A 64-bit boot when Wine has one, else a 32-bit boot padded up to the size of a 64-bit one.
if command -v wine64 >/dev/null 2>&1; then ARCH=win64; else ARCH=win32; fi
WINEPREFIX=$W/prefix
export WINEPREFIX
stop_wine() { WINEPREFIX=$W/prefix wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

echo "== booting a $ARCH Wine prefix in $WINEPREFIX"
stop_wine
rm -rf "$W" "$P"
mkdir -p "$W" "$OUT" "$P/hives"
WINEARCH=$ARCH wineboot -i >/dev/null 2>&1
wineserver -w
cp "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" "$WINEPREFIX/userdef.reg" "$P/hives/"
BOOT_KEYS=$(grep -c '^\[' "$P/hives/system.reg")
PAD=$((15864 - BOOT_KEYS))
[ "$PAD" -gt 0 ] || PAD=0
wineserver -p

wine_run() { wine "$@" | tr -d '\r'; }

cold_samples() { # world [call]
    echo "== cold samples on the $1 prefix ($COLD each)"
    # The native call and its floor alternate, in a round of their own: a Wine process run
    # between them leaves the machine busy (its server, freed memory) for the next one.
    i=0
    while [ "$i" -lt "$COLD" ]; do
        VANDREL_PREFIX=$P/$1 "$NATIVE/vandrel_cold_bench" "${2:-list}" >>"$OUT/posix-cold-$1.jsonl" || true
        VANDREL_PREFIX=$P/$1 "$NATIVE/vandrel_cold_bench" read-hives >>"$OUT/posix-cold-floor-$1.jsonl"
        i=$((i + 1))
    done
    i=0
    while [ "$i" -lt "$COLD" ]; do
        wine_run "$WIN/vandrel_cold_bench.exe" "${2:-list}" >>"$OUT/wine-cold-$1.jsonl" || true
        i=$((i + 1))
    done
}

warm_runs() { # world [cases]
    echo "== warm runs on the $1 prefix"
    VANDREL_PREFIX=$P/$1 "$NATIVE/vandrel_bench" $GB_FLAGS --benchmark_filter="${2:-$WORLD_CASES}" \
        --benchmark_out="$OUT/posix-$1.json" --benchmark_out_format=json
    wine_run "$WIN/vandrel_bench.exe" $GB_FLAGS --benchmark_filter="${2:-$WORLD_CASES}" \
        --benchmark_out="$OUT/wine-$1.json" --benchmark_out_format=json
}

echo "== the sample prefix"
mkdir -p "$P/sample"
cp "$P"/hives/*.reg "$P/sample/"
"$NATIVE/vandrel_make_sample" "$P/sample"
wine_run "$WIN/vandrel_make_sample.exe"
cold_samples sample
warm_runs sample

echo "== the realistic prefix ($PAD padding keys)"
VANDREL_PREFIX=$P/realistic "$NATIVE/vandrel_cold_bench" make --hives "$P/hives" --pad-keys "$PAD"
wine_run "$WIN/vandrel_cold_bench.exe" make --pad-keys "$PAD"
cold_samples realistic
warm_runs realistic

echo "== the realistic prefix with today's browsers (the sample made on it)"
cp -r "$P/realistic" "$P/inventory"
"$NATIVE/vandrel_make_sample" "$P/inventory"
wine_run "$WIN/vandrel_make_sample.exe"
cold_samples inventory browsers
warm_runs inventory "$INVENTORY_CASES"

echo "== the calls on their own"
VANDREL_PREFIX=$P/work "$NATIVE/vandrel_bench" $GB_FLAGS --benchmark_filter="$WORK_CASES" \
    --benchmark_out="$OUT/posix-work.json" --benchmark_out_format=json
wine_run "$WIN/vandrel_bench.exe" $GB_FLAGS --benchmark_filter="$WORK_CASES" \
    --benchmark_out="$OUT/wine-work.json" --benchmark_out_format=json

echo "== peak memory of vandrel list"
mkdir -p "$P/empty"
peak() { /usr/bin/time -v "$NATIVE/vandrel" --prefix "$1" list 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
{
    echo "{\"empty_kib\": $(peak "$P/empty"), \"realistic_kib\": $(peak "$P/realistic"),"
    echo " \"hive_bytes\": $(cat "$P"/realistic/system.reg "$P"/realistic/user.reg "$P"/realistic/userdef.reg | wc -c),"
    echo " \"system_reg_bytes\": $(wc -c <"$P/realistic/system.reg"), \"system_reg_keys\": $(grep -c '^\[' "$P/realistic/system.reg"),"
    echo " \"user_reg_bytes\": $(wc -c <"$P/realistic/user.reg"), \"sample_user_reg_bytes\": $(wc -c <"$P/sample/user.reg"),"
    echo " \"boot_arch\": \"$ARCH\", \"boot_keys\": $BOOT_KEYS, \"pad_keys\": $PAD, \"repetitions\": $REPS, \"cold_samples\": $COLD,"
    echo " \"filesystem\": \"$(df -T "$P" | awk 'NR == 2 { print $2 }')\"}"
} >"$OUT/meta.json"

stop_wine
trap - EXIT
mkdir -p docs
python3 bench/report.py "$OUT" docs/performance.md
echo "== wrote docs/performance.md"
