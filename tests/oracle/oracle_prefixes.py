#!/usr/bin/env python3
"""Boots the oracle's Wine prefixes, win32 and win64, once under the work folder."""
import oracle_common

if __name__ == "__main__":
    args = oracle_common.parse_args(__doc__)
    for arch in ("win32", "win64"):
        print(arch, oracle_common.base_prefix(args.work, arch))
