#!/usr/bin/env python3
"""Both registry views on wineboot prefixes, win32 and win64: registry_views makes a key
only in the 64-bit view, one only in the 32-bit view and keys the views share, and opens
each with each view flag. The POSIX build and the win32 build under Wine must answer
alike, and as Windows does: on win64 the 32-bit DLL sees the 32-bit view by default; on
win32 the flags are ignored."""
import os
import shutil
import sys

import oracle_common

NOT_FOUND = 2


def expected(arch):
    """{(probe, view): open result}."""
    table = {}
    for probe in ("only64", "only32", "class", "app_path", "user"):
        for view in ("default", "64", "32"):
            table[(probe, view)] = 0
    if arch == "win64":
        table[("only64", "default")] = table[("only64", "32")] = NOT_FOUND
        table[("only32", "64")] = NOT_FOUND
    return table


def main():
    args = oracle_common.parse_args(__doc__)
    failures = 0
    for arch in ("win32", "win64"):
        work = os.path.join(args.work, "views-" + arch)
        shutil.rmtree(work, ignore_errors=True)
        base = oracle_common.base_prefix(args.work, arch)
        wine_prefix = oracle_common.clone_prefix(base, os.path.join(work, "wine"))
        wine = oracle_common.json_lines(oracle_common.run_wine(
            wine_prefix, arch, os.path.join(args.win32_bin, "registry_views.exe"), []))
        oracle_common.stop_wine(wine_prefix, arch)
        posix_prefix = oracle_common.clone_prefix(base, os.path.join(work, "posix"))
        posix = oracle_common.json_lines(oracle_common.run_posix(
            posix_prefix, os.path.join(args.posix_bin, "registry_views"), []))
        diff = oracle_common.difference(posix, wine)
        if diff:
            failures += 1
            print("=== %s: the builds differ" % arch)
            print(diff)
        want = expected(arch)
        got = {(line["probe"], line["view"]): line["open"] for line in posix if "view" in line}
        for key, result in sorted(want.items()):
            if got.get(key) != result:
                failures += 1
                print("%s: %s opened with the %s view flag gives %s, Windows gives %s" %
                      (arch, key[0], key[1], got.get(key), result))
        listings = {line["listing"]: line["sub_keys"] for line in posix if "listing" in line}
        print("%s: %d opens compared; the vendor key lists %s" % (arch, len(got), listings))
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
