#!/usr/bin/env python3
"""GetBrowserVersion and the three version queries, ANSI and wide, over every PE file that
Debian's Wine packages ship: the POSIX version reader and Wine's own must agree on each
file, and both must read the machine type that the file's header states.

Wine answers from its built-in version data for some files named like its own
programs, so both builds read the files through links with neutral names
(NNNN-name.bin); the originals are read under Wine too, and files where Wine's answer
depends on the name are listed as explained, not compared."""
import glob
import os
import shutil
import sys

import oracle_common

# Differences understood and handed on; each is printed on every run, and a run where
# one is gone says so. Keyed by file name.
KNOWN = {}

FOLDERS = ["/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"]


def header_machine(path):
    """The machine field of the COFF header as the file holds it; None without a PE header."""
    with open(path, "rb") as f:
        head = f.read(64)
        if len(head) < 64 or head[:2] != b"MZ":
            return None
        f.seek(int.from_bytes(head[60:64], "little"))
        coff = f.read(6)
    if len(coff) < 6 or coff[:4] != b"PE\0\0":
        return None
    return int.from_bytes(coff[4:6], "little")


def options(parser):
    parser.add_argument("--folder", action="append", help="read the files of this folder instead")


def main():
    args = oracle_common.parse_args(__doc__, options)
    folders = args.folder or [f for f in FOLDERS if os.path.isdir(f)]
    files = sorted(path for folder in folders for path in glob.glob(os.path.join(folder, "*")) if os.path.isfile(path))
    if not files:
        print("no Wine PE files found in %s" % ", ".join(FOLDERS))
        return 1
    work = os.path.join(args.work, "pe-corpus")
    shutil.rmtree(work, ignore_errors=True)
    links = os.path.join(work, "files")
    os.makedirs(links)
    neutral = []
    for n, path in enumerate(files):
        link = os.path.join(links, "%04d-%s.bin" % (n, os.path.basename(path).replace(".", "_")))
        os.symlink(path, link)
        neutral.append(link)
    neutral_list = os.path.join(work, "neutral.txt")
    original_list = os.path.join(work, "original.txt")
    with open(neutral_list, "w", newline="") as out:
        out.write("".join(oracle_common.windows_path(p) + "\r\n" for p in neutral))
    with open(original_list, "w", newline="") as out:
        out.write("".join(oracle_common.windows_path(p) + "\r\n" for p in files))

    base = oracle_common.base_prefix(args.work, "win32")
    prefix = oracle_common.clone_prefix(base, os.path.join(work, "wine"))
    dump = os.path.join(args.win32_bin, "version_dump.exe")
    wine_neutral = oracle_common.json_lines(oracle_common.run_wine(prefix, "win32", dump, [oracle_common.windows_path(neutral_list)]))
    wine_original = oracle_common.json_lines(oracle_common.run_wine(prefix, "win32", dump, [oracle_common.windows_path(original_list)]))
    oracle_common.stop_wine(prefix, "win32")
    posix = oracle_common.json_lines(oracle_common.run_posix(prefix, os.path.join(args.posix_bin, "version_dump"), [neutral_list]))

    def without_path(report):
        return {k: v for k, v in report.items() if k != "path"}

    differ, by_name, with_info = [], [], 0
    for n, path in enumerate(files):
        p = posix[n] if n < len(posix) else {"missing": True}
        w = wine_neutral[n] if n < len(wine_neutral) else {"missing": True}
        o = wine_original[n] if n < len(wine_original) else {"missing": True}
        with_info += bool(w.get("has_info"))
        if without_path(o) != without_path(w):
            by_name.append((path, w, o))
        diff = oracle_common.difference(without_path(p), without_path(w))
        known = KNOWN.get(os.path.basename(path))
        if known:
            print("known difference for %s: %s%s" % (path, known, "" if diff else " -- gone now: update KNOWN"))
            continue
        machine = header_machine(path)
        if not diff and p.get("machine") != machine:
            diff = "machine %r read, the header states %r" % (p.get("machine"), machine)
        if diff:
            differ.append(path)
            print("=== DIFFERENCE for %s (read as %s)" % (path, oracle_common.windows_path(neutral[n])))
            print(diff)
    for path, w, o in by_name:
        print("explained: Wine answers by the name for %s: %s under its own name, %s renamed" %
              (path, {k: o.get(k) for k in ("company", "product_version", "browser")},
               {k: w.get(k) for k in ("company", "product_version", "browser")}))
    machines = {}
    for report in posix:
        machines[report.get("machine")] = machines.get(report.get("machine"), 0) + 1
    print("PE corpus: %d files compared (%d with version information), %d differ, %d answered by name under Wine" %
          (len(files), with_info, len(differ), len(by_name)))
    print("machine types read: %s" % ", ".join("%s: %d" % ("none" if m is None else hex(m), c)
                                                for m, c in sorted(machines.items(), key=lambda i: str(i[0]))))
    print("%d passed, %d failed" % (len(files) - len(differ), len(differ)))
    if not args.keep:
        shutil.rmtree(prefix, ignore_errors=True)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
