#!/usr/bin/env python3
"""Plays the same scenarios on both builds and compares what they did.

Batched scenarios: the POSIX player runs on a clone of a booted Wine prefix (its real
system.reg and user.reg) and the win32 player under Wine on another clone; each player
resets the machine and lays each scenario down through its own Win32 calls, all
scenarios in one process. Prefix scenarios ("setup": "regedit"): the registry is loaded
by Wine's own registry editors (values marked "view": "32" by the 32-bit one, as 32-bit
installers write them, the rest by the prefix's own, the 64-bit one in a win64 prefix) and
the files written into drive_c, the server stopped, and then both builds play that same
prefix state; afterwards each build reads back the store that the other one wrote (not for
the inventory's scenarios, which store nothing). Last, the sample prefix made the same way,
listed by both builds' vandrel command.

Any difference fails the run and is printed as a diff; the scenarios that differ are
written to WORK/scenarios-ARCH/failed/ for replaying by hand."""
import json
import os
import re
import shutil
import subprocess
import sys

import inventory_scenarios
import oracle_common
import scenarios

REG_ROOTS = {"HKCR": "HKEY_CLASSES_ROOT", "HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}
STORE_KEY = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths"


def options(parser):
    parser.add_argument("--arch", choices=["win32", "win64"], default="win32")
    parser.add_argument("--seed", type=int, default=6, help="seed of the random scenarios")
    parser.add_argument("--count", type=int, default=300, help="number of random scenarios")
    parser.add_argument("--only", help="play only scenarios whose name matches this regular expression")
    parser.add_argument("--scenarios", help="play the scenarios of this JSON file instead")
    parser.add_argument("--inventory-count", type=int, default=6, help="number of random inventory machines")


def reg_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


HEX_TAGS = {"REG_SZ": "hex(1)", "REG_EXPAND_SZ": "hex(2)", "REG_BINARY": "hex", "REG_DWORD": "hex(4)",
            "REG_MULTI_SZ": "hex(7)"}


def reg_line(v):
    name = "@" if v.get("name") is None else reg_string(v["name"])
    kind = v.get("type", "REG_SZ")
    tag = HEX_TAGS[kind] if isinstance(kind, str) else "hex(%x)" % kind
    if "dword" in v:
        return "%s=dword:%08x" % (name, v["dword"])
    if "hex" in v:
        raw = bytes.fromhex(v["hex"])
    elif kind == "REG_SZ" and v.get("nul", True):
        return "%s=%s" % (name, reg_string(v.get("data", "")))
    else:
        raw = v.get("data", "").encode("utf-16-le") + (b"\0\0" if v.get("nul", True) else b"")
    return "%s=%s:%s" % (name, tag, ",".join("%02x" % b for b in raw))


def reg_files(scenario):
    """The scenario's registry values (and stored list) as registry-editor files: the values
    of 32-bit installers ("view": "32") for the 32-bit editor, all others for the editor of
    the prefix's own bitness."""
    values = list(scenario.get("registry", []))
    for number, text in enumerate(scenario.get("stored", [])):
        values.append(dict(root="HKCU", key=STORE_KEY, name="Path%d" % number, data=text))
    files = {"native": ["Windows Registry Editor Version 5.00", ""], "32": ["Windows Registry Editor Version 5.00", ""]}
    for v in values:
        if "<<" in v.get("data", "") or "<<" in v["key"]:
            raise ValueError("short-name tokens need the player's own setup: " + scenario["name"])
        lines = files["32" if v.get("view") == "32" else "native"]
        lines += ["[%s\\%s]" % (REG_ROOTS[v["root"]], v["key"]), reg_line(v), ""]
    return {view: "\r\n".join(lines) + "\r\n" for view, lines in files.items() if len(lines) > 2}


def load_registry(prefix, arch, texts, folder):
    """Loads each file with its editor: the 64-bit one on a win64 prefix for native values."""
    for view, text in texts.items():
        path = os.path.join(folder, "scenario-%s.reg" % view)
        with open(path, "wb") as out:
            out.write(b"\xff\xfe" + text.encode("utf-16-le"))
        loader = oracle_common.wine_loader(arch) if view == "native" else "wine"
        subprocess.run([loader, "regedit", "/S", oracle_common.windows_path(path)],
                       env=oracle_common.wine_env(prefix, arch), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def play_batch(args, batch, folder):
    """Both players over one file of scenarios; their reports in order."""
    base = oracle_common.base_prefix(args.work, args.arch)
    wine_prefix = oracle_common.clone_prefix(base, os.path.join(folder, "wine"))
    posix_prefix = oracle_common.clone_prefix(base, os.path.join(folder, "posix"))
    batch_file = os.path.join(folder, "batch.json")
    with open(batch_file, "w") as out:
        json.dump(batch, out)
    env = oracle_common.wine_env(wine_prefix, args.arch)
    wine = subprocess.Popen(["wine", os.path.join(args.win32_bin, "scenario_player.exe"),
                             oracle_common.windows_path(batch_file)], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    posix = oracle_common.run_posix(posix_prefix, os.path.join(args.posix_bin, "scenario_player"), [batch_file],
                                    check=False)
    wine_out, wine_err = wine.communicate()
    oracle_common.stop_wine(wine_prefix, args.arch)
    wine_reports = oracle_common.json_lines(wine_out.decode("utf-8", "replace").replace("\r\n", "\n"))
    posix_reports = oracle_common.json_lines(posix)
    for name, reports in (("posix", posix_reports), ("wine", wine_reports)):
        with open(os.path.join(os.path.dirname(folder), "reports-%s.jsonl" % name), "w") as out:
            out.write("".join(json.dumps(r) + "\n" for r in reports))
    if len(wine_reports) != len(batch):
        sys.stderr.write(wine_err.decode("utf-8", "replace")[-2000:])
    return posix_reports, wine_reports


def play_in_prefix(args, scenario, folder):
    """One scenario on a prefix loaded by the registry editor; both builds play copies of it
    and each reads back the store of the other."""
    arch = args.arch
    player = os.path.join(args.win32_bin, "scenario_player.exe")
    posix_player = os.path.join(args.posix_bin, "scenario_player")
    base = oracle_common.base_prefix(args.work, arch)
    wine_prefix = oracle_common.clone_prefix(base, os.path.join(folder, "wine"))
    scenario_file = os.path.join(folder, "scenario.json")
    with open(scenario_file, "w") as out:
        json.dump(scenario, out)
    oracle_common.run_posix(wine_prefix, posix_player, ["--files-only", scenario_file])
    load_registry(wine_prefix, arch, reg_files(scenario), folder)
    oracle_common.stop_wine(wine_prefix, arch)
    posix_prefix = oracle_common.clone_prefix(wine_prefix, os.path.join(folder, "posix"))
    # The store is in the registry already: play without the player's own setup.
    played = dict(scenario, registry=[], stored=[], files=[])
    with open(scenario_file, "w") as out:
        json.dump(played, out)
    wine_report = oracle_common.json_lines(
        oracle_common.run_wine(wine_prefix, arch, player, ["--no-setup", oracle_common.windows_path(scenario_file)]))
    oracle_common.stop_wine(wine_prefix, arch)
    posix_report = oracle_common.json_lines(
        oracle_common.run_posix(posix_prefix, posix_player, ["--no-setup", scenario_file]))
    if not scenario.get("store_check", True):
        oracle_common.stop_wine(posix_prefix, arch)
        return (posix_report[0] if posix_report else {}), (wine_report[0] if wine_report else {}), {}, {}
    # What each build left in its user.reg, read by the other one.
    posix_reads_wine = oracle_common.json_lines(
        oracle_common.run_posix(wine_prefix, posix_player, ["--read-store", scenario_file]))
    wine_reads_posix = oracle_common.json_lines(
        oracle_common.run_wine(posix_prefix, arch, player, ["--read-store", oracle_common.windows_path(scenario_file)]))
    oracle_common.stop_wine(posix_prefix, arch)
    posix_report = posix_report[0] if posix_report else {}
    wine_report = wine_report[0] if wine_report else {}
    cross = {"POSIX reads the store Wine wrote": posix_reads_wine[0]["stored"] if posix_reads_wine else None,
             "Wine reads the store POSIX wrote": wine_reads_posix[0]["stored"] if wine_reads_posix else None}
    expected = {"POSIX reads the store Wine wrote": wine_report.get("stored"),
                "Wine reads the store POSIX wrote": posix_report.get("stored")}
    return posix_report, wine_report, cross, expected


def play_sample(args, folder):
    """The sample prefix made on a booted prefix: its files written by the POSIX maker, its
    registry loaded by Wine's editors, each view as the installers write it. Both builds'
    vandrel command lists the browsers and the classic list on copies of it."""
    arch = args.arch
    base = oracle_common.base_prefix(args.work, arch)
    wine_prefix = oracle_common.clone_prefix(base, os.path.join(folder, "wine"))
    reg_folder = os.path.join(folder, "reg")
    os.makedirs(reg_folder, exist_ok=True)
    subprocess.run([os.path.join(args.posix_bin, "vandrel_make_sample"), "--reg-files", reg_folder, wine_prefix],
                   check=True)
    for view, loader in (("64", oracle_common.wine_loader(arch)), ("32", "wine")):
        subprocess.run([loader, "regedit", "/S", oracle_common.windows_path(os.path.join(reg_folder,
                                                                                       "sample-%s.reg" % view))],
                       env=oracle_common.wine_env(wine_prefix, arch), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    oracle_common.stop_wine(wine_prefix, arch)
    posix_prefix = oracle_common.clone_prefix(wine_prefix, os.path.join(folder, "posix"))
    reports = {}
    for build, run in (("posix", lambda a: oracle_common.run_posix(posix_prefix, os.path.join(args.posix_bin, "vandrel"), a)),
                       ("wine", lambda a: oracle_common.run_wine(wine_prefix, arch,
                                                                 os.path.join(args.win32_bin, "vandrel.exe"), a))):
        # Both must print JSON: no output is a failure, not an agreement.
        reports[build] = {"browsers": json.loads(run(["browsers", "--json"])),
                          "list": json.loads(run(["--json", "list"]))}
    oracle_common.stop_wine(wine_prefix, arch)
    return reports["posix"], reports["wine"]


def main():
    args = oracle_common.parse_args(__doc__, options)
    if args.scenarios:
        with open(args.scenarios) as f:
            loaded = json.load(f)
        every = loaded if isinstance(loaded, list) else [loaded]
    else:
        every = list(scenarios.hand_written()) + list(scenarios.generated(args.seed, args.count)) + \
            list(scenarios.view_cases()) + list(inventory_scenarios.hand_written()) + \
            list(inventory_scenarios.generated(args.seed, args.inventory_count))
    if args.only:
        every = [s for s in every if re.search(args.only, s["name"])]
    folder = os.path.join(args.work, "scenarios-" + args.arch)
    shutil.rmtree(folder, ignore_errors=True)
    failed_folder = os.path.join(folder, "failed")
    os.makedirs(failed_folder)

    differences = []

    def check(scenario, posix, wine, extra=""):
        diff = oracle_common.difference(posix, wine)
        if diff is None and not extra:
            return
        differences.append(scenario["name"])
        safe = re.sub(r"[^A-Za-z0-9]+", "-", scenario["name"]).strip("-")
        with open(os.path.join(failed_folder, safe + ".json"), "w") as out:
            json.dump(scenario, out, indent=1)
        print("=== DIFFERENCE in scenario %r (%s)" % (scenario["name"], args.arch))
        print("scenario: %s" % json.dumps(scenario))
        if diff:
            print(diff)
        if extra:
            print(extra)

    batch = [s for s in every if s.get("setup") != "regedit"]
    in_prefix = [s for s in every if s.get("setup") == "regedit"]
    if batch:
        posix_reports, wine_reports = play_batch(args, batch, os.path.join(folder, "batch"))
        for n, scenario in enumerate(batch):
            posix = posix_reports[n] if n < len(posix_reports) else {"missing": "the POSIX player stopped early"}
            wine = wine_reports[n] if n < len(wine_reports) else {"missing": "the win32 player stopped early"}
            check(scenario, posix, wine)
            for report, build in ((posix, "POSIX"), (wine, "win32")):
                if "setup_errors" in report or "exception" in report:
                    check(scenario, {}, {}, "%s player could not play it: %s" % (build, json.dumps(report)))
    for n, scenario in enumerate(in_prefix):
        posix, wine, cross, expected = play_in_prefix(args, scenario, os.path.join(folder, "prefix-%d" % n))
        check(scenario, posix, wine, oracle_common.difference(cross, expected, ("read back", "as written")) or "")
    sample = 0
    if not args.scenarios and (not args.only or re.search(args.only, "the sample prefix")):
        posix, wine = play_sample(args, os.path.join(folder, "sample"))
        check({"name": "the sample prefix"}, posix, wine)
        sample = 1
    if not args.keep:
        for name in os.listdir(folder):
            if name != "failed" and not name.startswith("reports-"):
                shutil.rmtree(os.path.join(folder, name), ignore_errors=True)
    compared = len(batch) + len(in_prefix) + sample
    print("%s: %d scenarios compared (%d batched, %d on registry-editor prefixes, %d sample), %d differ" %
          (args.arch, compared, len(batch), len(in_prefix), sample, len(differences)))
    print("%d passed, %d failed" % (compared - len(differences), len(differences)))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
