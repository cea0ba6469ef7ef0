#!/usr/bin/env python3
"""Writes docs/performance.md from the results of scripts/bench.sh: each call's median time on the
POSIX build, its floor, the ratio to the floor, the win32 build's time under Wine and the ratio to
it, and the targets beside the ratios."""
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys

UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load_json(path):
    """Median of each case, in microseconds, with its counters."""
    cases = {}
    if not os.path.exists(path):
        return cases
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            cases[b.get("run_name", b["name"]).replace("/real_time", "")] = {"error": b.get("error_message", "error")}
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        # Google Benchmark names a case timed by the wall clock ".../real_time".
        name = b.get("run_name", b["name"]).replace("/real_time", "")
        entry = {"us": b["real_time"] * UNIT[b["time_unit"]]}
        for key in ("entries", "bytes"):
            if key in b:
                entry[key] = b[key]
        cases[name] = entry
    return cases


def load_cold(path):
    if not os.path.exists(path):
        return None
    samples = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("{"):
                samples.append(json.loads(line))
    if not samples:
        return None
    entry = {"us": statistics.median(s["real_time_us"] for s in samples), "samples": len(samples)}
    for key in ("entries", "bytes"):
        if key in samples[0]:
            entry[key] = samples[-1][key]
    return entry


def us(case):
    return None if case is None or "us" not in case else case["us"]


def fmt_time(value):
    if value is None:
        return "–"
    if value >= 10000:
        return f"{value / 1000:,.1f} ms"
    if value >= 100:
        return f"{value:,.0f} µs"
    if value >= 1:
        return f"{value:.2f} µs"
    return f"{value * 1000:.0f} ns"


def fmt_ratio(value):
    if value is None:
        return "–"
    if value >= 100:
        return f"{value:,.0f}×"
    if value >= 10:
        return f"{value:.1f}×"
    return f"{value:.2f}×"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return model, os.cpu_count(), platform.release()


def main():
    results, out_path = sys.argv[1], sys.argv[2]
    worlds = ("work", "sample", "realistic", "inventory")
    posix = {w: load_json(os.path.join(results, f"posix-{w}.json")) for w in worlds}
    wine = {w: load_json(os.path.join(results, f"wine-{w}.json")) for w in worlds}
    cold = {w: load_cold(os.path.join(results, f"posix-cold-{w}.jsonl")) for w in worlds[1:]}
    cold_floor = {w: load_cold(os.path.join(results, f"posix-cold-floor-{w}.jsonl")) for w in worlds[1:]}
    wine_cold = {w: load_cold(os.path.join(results, f"wine-cold-{w}.jsonl")) for w in worlds[1:]}
    with open(os.path.join(results, "meta.json"), encoding="utf-8") as f:
        meta = json.load(f)

    work, wwork = posix["work"], wine["work"]
    stat1 = us(work.get("Floor/StatPath/1"))
    version_floor = us(work.get("Floor/ReadVersionBytes/100KB"))

    def add(*values):
        return None if any(v is None for v in values) else sum(values)

    rows = []  # call, case, time, floor, floor name, wine, target text, met
    targets = []

    def row(call, case, t, floor, floor_name, w, target="", met=None):
        rows.append((call, case, t, floor, floor_name, w, target, met))

    # UpdateList
    for n in (1, 10, 100, 1000):
        statn = us(work.get(f"Floor/StatPath/{n}"))
        row("UpdateList", f"new browser, {n:,} entr{'y' if n == 1 else 'ies'} walked", us(work.get(f"UpdateList/new/{n}")),
            add(statn, stat1, stat1, version_floor), "stat of every path + candidate's stat, lookup and version bytes",
            us(wwork.get(f"UpdateList/new/{n}")))
    for n in (1, 10, 100, 1000):
        row("UpdateList", f"front entry, list of {n:,}", us(work.get(f"UpdateList/front/{n}")),
            add(stat1, stat1, version_floor), "two path stats + version bytes", us(wwork.get(f"UpdateList/front/{n}")))
    new100, new1000 = us(work.get("UpdateList/new/100")), us(work.get("UpdateList/new/1000"))
    per_entry = None if new100 is None or new1000 is None else (new1000 - new100) / 900
    stat_per_path = None if work.get("Floor/StatPath/1000") is None else us(work["Floor/StatPath/1000"]) / 1000
    wine_per_entry = None
    if us(wwork.get("UpdateList/new/100")) is not None and us(wwork.get("UpdateList/new/1000")) is not None:
        wine_per_entry = (us(wwork["UpdateList/new/1000"]) - us(wwork["UpdateList/new/100"])) / 900
    r = ratio(per_entry, stat_per_path)
    row("UpdateList", "each entry walked (1,000 minus 100, per entry)", per_entry, stat_per_path,
        "stat of every component of one path", wine_per_entry, "≤ 3× floor", None if r is None else r <= 3)
    targets.append(("UpdateList: each entry walked ≤ 3× its stat floor", fmt_ratio(r), r is not None and r <= 3))

    # GetBrowserPathList
    for world, label in (("sample", "sample prefix"), ("realistic", "realistic prefix")):
        c, cf = cold[world], cold_floor[world]
        r = ratio(us(c), us(cf))
        target, met = ("", None)
        if world == "realistic":
            target, met = "≤ 3× floor", None if r is None else r <= 3
            targets.append(("Cold GetBrowserPathList on the realistic prefix ≤ 3× reading the hives once",
                            fmt_ratio(r), r is not None and r <= 3))
        row("GetBrowserPathList", f"cold, {label}", us(c), us(cf), "reading the hive files once (fresh process)",
            us(wine_cold[world]), target, met)
    for world, label in (("sample", "sample prefix"), ("realistic", "realistic prefix")):
        p, w = posix[world], wine[world]
        case = p.get("GetBrowserPathList/warm", {})
        entries = case.get("entries")
        rewrite, append = us(p.get("Floor/AtomicRewrite_user_reg")), us(p.get("Floor/Append4KiB_fdatasync"))
        floor = None if entries is None else add(rewrite, None if append is None else append * entries)
        wr = ratio(us(case), us(w.get("GetBrowserPathList/warm")))
        row("GetBrowserPathList", f"warm, {label}" + (f" ({int(entries)} entries)" if entries else ""), us(case),
            floor, "storing the result: one atomic rewrite + one flushed value per entry",
            us(w.get("GetBrowserPathList/warm")), "≤ 0.1× Wine", None if wr is None else wr <= 0.1)
        targets.append((f"Warm GetBrowserPathList on the {label} ≤ a tenth of Wine", fmt_ratio(wr),
                        wr is not None and wr <= 0.1))

    # ListInstalledBrowsers, on the realistic prefix with the sample's browsers of today
    c, cf = cold["inventory"], cold_floor["inventory"]
    entries = None if c is None else c.get("entries")
    r = ratio(us(c), us(cf))
    row("ListInstalledBrowsers", "cold, realistic prefix with today's browsers" +
        (f" ({int(entries)} found)" if entries else ""), us(c), us(cf), "reading the hive files once (fresh process)",
        us(wine_cold["inventory"]), "≤ 2× floor", None if r is None else r <= 2)
    targets.append(("Cold ListInstalledBrowsers on the realistic prefix ≤ 2× reading the hives once", fmt_ratio(r),
                    r is not None and r <= 2))
    p, w = posix["inventory"], wine["inventory"]
    case = p.get("ListInstalledBrowsers/warm", {})
    wr = ratio(us(case), us(w.get("ListInstalledBrowsers/warm")))
    row("ListInstalledBrowsers", "warm, realistic prefix with today's browsers", us(case),
        us(p.get("Floor/ReadHives")), "reading the hive files once (warm)",
        us(w.get("ListInstalledBrowsers/warm")), "≤ 0.05× Wine", None if wr is None else wr <= 0.05)
    targets.append(("Warm ListInstalledBrowsers on the realistic prefix ≤ 0.05× the win32 build under Wine",
                    fmt_ratio(wr), wr is not None and wr <= 0.05))

    # SaveBrowserPathList
    for world in ("sample", "realistic"):
        p, w = posix[world], wine[world]
        rewrite, append = us(p.get("Floor/AtomicRewrite_user_reg")), us(p.get("Floor/Append4KiB_fdatasync"))
        size = p.get("Floor/AtomicRewrite_user_reg", {}).get("bytes")
        size_text = "–" if size is None else (f"{size / 1024:.0f} KB" if size < 1 << 20 else f"{size / (1 << 20):.1f} MB")
        for n in (1, 10, 100):
            t = us(p.get(f"SaveBrowserPathList/{n}"))
            floor = add(rewrite, None if append is None else append * n)
            bound = add(rewrite, None if append is None else 1.5 * append * n)
            met = None if t is None or bound is None else t <= bound
            row("SaveBrowserPathList", f"{n} entr{'y' if n == 1 else 'ies'}, user.reg of {size_text}", t, floor,
                "one atomic rewrite of user.reg + N flushed values", us(w.get(f"SaveBrowserPathList/{n}")),
                f"≤ rewrite + 1.5·N flushes = {fmt_time(bound)}", met)
            targets.append((f"SaveBrowserPathList of {n} on a user.reg of {size_text} ≤ one rewrite + 1.5·N flushes",
                            fmt_ratio(ratio(t, bound)) + " of the bound", bool(met)))
        for n in (1, 10, 100):
            # The list the store already holds: the values are read and compared, nothing is written.
            row("SaveBrowserPathList", f"{n} entr{'y' if n == 1 else 'ies'} unchanged, user.reg of {size_text}",
                us(p.get(f"SaveBrowserPathList/unchanged/{n}")), None, "", us(w.get(f"SaveBrowserPathList/unchanged/{n}")))

    # GetBrowserVersion, GetShortExePath, Format
    for size in ("100KB", "20MB"):
        row("GetBrowserVersion", f"PE of {size}", us(work.get(f"GetBrowserVersion/{size}")),
            us(work.get(f"Floor/ReadVersionBytes/{size}")), "reading the PE headers and the version resource",
            us(wwork.get(f"GetBrowserVersion/{size}")))
    for case in ("quoted_with_arguments", "quoted_padded", "quoted_unclosed"):
        row("GetShortExePath", case.replace("_", " "), us(work.get(f"GetShortExePath/{case}")), stat1,
            "stat of every component of the path", us(wwork.get(f"GetShortExePath/{case}")))
    for case, text in (("value_name", '"Path%d"'), ("install_sub_key", '"%s\\Main"'),
                       ("company_name_block", '"\\StringFileInfo\\%04x%04x\\CompanyName"')):
        row("KString::Format", f"`{text}`", us(work.get(f"KString_Format/{case}")),
            us(work.get(f"Floor/snprintf/{case}")), "snprintf into a fixed buffer", us(wwork.get(f"KString_Format/{case}")))

    # Memory
    extra_kib = meta["realistic_kib"] - meta["empty_kib"]
    bound_kib = 2 * meta["hive_bytes"] / 1024
    targets.append(("Memory: vandrel list on the realistic prefix ≤ 2× the hive files above an empty run",
                    f"{extra_kib:,} KiB above the empty run, bound {bound_kib:,.0f} KiB", extra_kib <= bound_kib))

    errors = []
    for side, groups in (("POSIX", posix), ("Wine", wine)):
        for world, cases in groups.items():
            for name, case in cases.items():
                if "error" in case:
                    errors.append(f"{side}, {world} prefix: `{name}` failed: {case['error']}")

    model, cpus, kernel = machine()
    lines = []
    lines.append("# Performance")
    lines.append("")
    lines.append("Written by `scripts/bench.sh`; do not edit by hand. Absolute times are noisy on this machine: "
                 "the ratios are the figures that count. All times are medians of one run; the POSIX build and the "
                 "win32 build under Wine ran on the same scenario in the same run.")
    lines.append("")
    lines.append(f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}")
    lines.append(f"- Machine: {model}, {cpus} CPUs (nproc), Linux {kernel}, prefixes on {meta['filesystem']}")
    lines.append(f"- Harness: Google Benchmark (Debian's libbenchmark-dev) for the POSIX build; for the win32 build "
                 f"under Wine the small harness of bench/harness with the same case names and flags "
                 f"(std::chrono::steady_clock), since Debian has no mingw-w64 Google Benchmark. "
                 f"{meta['repetitions']} repetitions per case; cold figures are medians of {meta['cold_samples']} "
                 f"fresh processes each (the page cache is warm: the hives are not read from the disk); the native call and "
                 f"its floor alternate in a round of their own, the Wine samples follow in another.")
    lines.append(f"- Realistic prefix: system.reg of {meta['system_reg_bytes'] / 1e6:.2f} MB with "
                 f"{meta['system_reg_keys']:,} keys (a {meta['boot_arch']} wineboot of {meta['boot_keys']:,} keys, "
                 f"{meta['pad_keys']:,} padding keys to the size of a 64-bit boot, 2,000 uninstall entries of which 20 "
                 f"are Netscape installs, the sample's entries), user.reg of {meta['user_reg_bytes'] / 1e6:.2f} MB. "
                 f"Sample prefix: the sample's entries on a fresh boot, user.reg of "
                 f"{meta['sample_user_reg_bytes'] / 1024:.0f} KB. Under Wine the same content was loaded through the "
                 f"registry calls; Wine keeps the registry in its server, so its \"cold\" figure is a fresh process "
                 f"with the server already holding the hives.")
    lines.append("")
    lines.append("## Calls")
    lines.append("")
    lines.append("| call | case | POSIX | floor | × floor | Wine | × Wine | target |")
    lines.append("|---|---|---:|---:|---:|---:|---:|---|")
    for call, case, t, floor, floor_name, w, target, met in rows:
        mark = "" if met is None else (" **met**" if met else " **missed**")
        lines.append(f"| {call} | {case} | {fmt_time(t)} | {fmt_time(floor)} | {fmt_ratio(ratio(t, floor))} | "
                     f"{fmt_time(w)} | {fmt_ratio(ratio(t, w))} | {target}{mark} |")
    lines.append("")
    lines.append("Floors, measured by the same harness in the same run:")
    lines.append("")
    seen = []
    for call, case, t, floor, floor_name, w, target, met in rows:
        if floor_name and floor_name not in seen:
            seen.append(floor_name)
            lines.append(f"- {call}: {floor_name}.")
    lines.append("")
    lines.append("## Targets")
    lines.append("")
    lines.append("| target | figure | |")
    lines.append("|---|---|---|")
    for text, figure, met in targets:
        lines.append(f"| {text} | {figure} | {'met' if met else '**missed**'} |")
    lines.append("")
    lines.append(f"Peak memory of `vandrel list`: {meta['empty_kib']:,} KiB on an empty prefix, "
                 f"{meta['realistic_kib']:,} KiB on the realistic one; its hive files hold "
                 f"{meta['hive_bytes'] / 1024:,.0f} KiB.")
    if errors:
        lines.append("")
        lines.append("## Cases that failed")
        lines.append("")
        lines.extend(f"- {e}" for e in errors)
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "performance-notes.md")
    if os.path.exists(notes):
        lines.append("")
        with open(notes, encoding="utf-8") as f:
            lines.append(f.read().rstrip())
    lines.append("")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
