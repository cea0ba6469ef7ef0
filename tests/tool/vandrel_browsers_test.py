#!/usr/bin/env python3
"""`vandrel browsers` on the sample prefix: every browser the sample lays out is listed with
its fields, and none of the decoys. On both builds: POSIX on a fresh sample; win32 with
--wine-prefix in a copy of a booted Wine prefix, the sample made by the maker under Wine;
win32 with --regedit-base in a copy of a booted win64 prefix, the sample's registry loaded
by Wine's own editors, the 64-bit one for what 64-bit installers write and the 32-bit one
for what 32-bit installers write."""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import vandrel_command_test as command_test

PF = "C:\\Program Files\\"
PF86 = "C:\\Program Files (x86)\\"
CLASSIC = {"netscape", "ie"}

# path (LAD: the user's local application data), then the fields that must hold; found_by
# lists sources that must be among those named.
EXPECTED = [
    (PF + "Google\\Chrome\\Application\\chrome.exe",
     dict(family="chrome", name="Google Chrome", channel="stable", version="131.0.6778.86", arch="x64",
          scope="machine"), ["start-menu", "registered-apps", "app-paths", "progid", "uninstall", "vendor", "folder"]),
    ("LAD\\Google\\Chrome SxS\\Application\\chrome.exe",
     dict(family="chrome", name="Google Chrome", channel="canary", version="133.0.6892.0", arch="x64", scope="user"),
     ["start-menu", "registered-apps", "progid", "uninstall", "vendor", "folder"]),
    (PF86 + "Microsoft\\Edge\\Application\\msedge.exe",
     dict(family="edge", name="Microsoft Edge", version="131.0.2903.70", arch="x64", scope="machine"),
     ["start-menu", "registered-apps", "app-paths", "progid", "uninstall", "folder"]),
    (PF + "Mozilla Firefox\\firefox.exe",
     dict(family="firefox", name="Firefox", version="128.0.3", arch="x64", scope="machine", default=True),
     ["start-menu", "registered-apps", "app-paths", "progid", "uninstall", "vendor", "folder"]),
    (PF + "Firefox Developer Edition\\firefox.exe",
     dict(family="firefox", name="Firefox Developer Edition", channel="developer", version="134.0b10", arch="x64",
          scope="machine"), ["start-menu", "registered-apps", "progid", "uninstall", "vendor", "folder"]),
    ("LAD\\BraveSoftware\\Brave-Browser\\Application\\brave.exe",
     dict(family="brave", name="Brave Browser", version="131.1.73.97", arch="x64", scope="user"),
     ["start-menu", "registered-apps", "app-paths", "progid", "uninstall", "folder"]),
    ("LAD\\Programs\\Opera\\launcher.exe",
     dict(family="opera", name="Opera Internet Browser", channel="stable", version="114.0.5282.102", arch="x64",
          scope="user"), ["start-menu", "registered-apps", "progid", "uninstall", "folder"]),
    ("LAD\\Vivaldi\\Application\\vivaldi.exe",
     dict(family="vivaldi", name="Vivaldi", version="7.0.3495.27", arch="x64", scope="user"),
     ["start-menu", "registered-apps", "progid", "uninstall", "folder"]),
    ("LAD\\Chromium\\Application\\chrome.exe",
     dict(family="chromium", name="Chromium", version="133.0.6900.0", arch="x64", scope="user"),
     ["start-menu", "registered-apps", "progid", "uninstall", "folder"]),
    ("C:\\PortableApps\\LibreWolf\\librewolf.exe",
     dict(family="librewolf", name="LibreWolf", version="133.0", arch="arm64"), ["stored"]),
    (PF + "Netscape\\Netscape\\Netscp.exe", dict(family="netscape", classic="BROWSER_NS_7"), ["classic"]),
    (PF + "Netscape\\Netscape 6\\Netscp.exe", dict(family="netscape", classic="BROWSER_NS_6"), ["classic"]),
    (PF + "Netscape\\Communicator\\Program\\netscape.exe", dict(family="netscape", classic="BROWSER_NS_4_5"),
     ["classic"]),
    (PF + "Navigator\\Program\\netscape.exe", dict(family="netscape", classic="BROWSER_NS_3"), ["classic"]),
    (PF + "Web Browser\\msie6.exe", dict(classic="BROWSER_MS_6"), ["classic"]),
]

MACHINES = {0x014C: "x86", 0x8664: "x64", 0xAA64: "arm64"}


def unescape_hive(text):
    return re.sub(r"\\x([0-9a-fA-F]{1,4})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2), text)


def local_app_data(prefix):
    """The user's local application data as the prefix's user.reg names it."""
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    section = text.split("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]", 1)[1]
    match = re.search(r'^"Local AppData"="((?:[^"\\]|\\.)*)"', section, re.M)
    return unescape_hive(match.group(1))


def host_file(prefix, windows_path):
    return os.path.join(prefix, "drive_c", *windows_path[3:].split("\\"))


def machine_of(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    return MACHINES.get(struct.unpack_from("<H", data, offset + 4)[0], "")


class RegeditSample(command_test.Sample):
    """A copy of a booted win64 prefix (drive_c hard-linked, the hives copied) with the
    sample's files written by the maker and its registry loaded by Wine's editors."""

    def __init__(self, base):
        self.folder = tempfile.mkdtemp(prefix="vandrel-regedit-sample-")
        self.prefix = os.path.join(self.folder, "wine")
        subprocess.run(["cp", "-al", base, self.prefix], check=True)
        for name in ("system.reg", "user.reg", "userdef.reg"):
            os.remove(os.path.join(self.prefix, name))
            shutil.copy2(os.path.join(base, name), os.path.join(self.prefix, name))
        self.env = command_test.wine_env(self.prefix)
        self.env["WINEARCH"] = "win64"
        reg_folder = "Z:" + self.folder.replace("/", "\\")
        subprocess.run(["wine", command_test.ARGS.maker, "--reg-files", reg_folder], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for view, loader in (("64", "/usr/lib/wine/wine64"), ("32", "wine")):
            subprocess.run([loader, "regedit", "/S", reg_folder + "\\sample-%s.reg" % view], env=self.env,
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class VandrelBrowsersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        base = command_test.ARGS.regedit_base
        cls.sample = RegeditSample(base) if base else command_test.Sample()
        code, out, err = cls.sample.run("browsers", "--json")
        cls.code, cls.err = code, err
        cls.records = json.loads(out) if code == 0 else []
        cls.by_path = {r["path"]: r for r in cls.records}
        lad = local_app_data(cls.sample.prefix)
        with open(os.path.join(cls.sample.prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            win64 = "#arch=win64" in f.read(512)
        # A 32-bit system has no Program Files (x86): a folder of that name is no install folder there.
        cls.expected = [(path.replace("LAD\\", lad + "\\", 1), fields,
                         [s for s in sources if win64 or s != "folder" or not path.startswith(PF86)])
                        for path, fields, sources in EXPECTED]
        # The prefix's own Internet Explorer: Wine's, or the sample's copy of it.
        for folder in (PF, PF86):
            path = folder + "Internet Explorer\\iexplore.exe"
            if os.path.exists(host_file(cls.sample.prefix, path)):
                arch = machine_of(host_file(cls.sample.prefix, path))
                cls.expected.append((path, dict(family="ie", arch=arch, scope="machine"), []))

    @classmethod
    def tearDownClass(cls):
        cls.sample.close()

    def test_exits_0_with_an_array_of_records_of_exactly_the_fields(self):
        self.assertEqual(self.code, 0, self.err)
        fields = {"path", "family", "name", "channel", "version", "arch", "scope", "default", "found_by", "classic"}
        for record in self.records:
            self.assertEqual(set(record), fields, record["path"])
            self.assertEqual(set(record["classic"]), {"browser", "number"}, record["path"])

    def test_lists_every_browser_of_the_sample_and_no_decoy(self):
        self.assertEqual(sorted(self.by_path), sorted(path for path, _, _ in self.expected))

    def test_each_browser_has_its_fields(self):
        for path, fields, sources in self.expected:
            record = self.by_path.get(path)
            if record is None:
                continue  # reported by the listing test
            for name, want in fields.items():
                got = record["classic"]["browser"] if name == "classic" else record[name]
                self.assertEqual(got, want, "%s of %s" % (name, path))
            missing = [s for s in sources if s not in record["found_by"]]
            self.assertEqual(missing, [], "sources of %s: %s" % (path, record["found_by"]))

    def test_only_the_users_choice_is_the_default(self):
        self.assertEqual([r["path"] for r in self.records if r["default"]], [PF + "Mozilla Firefox\\firefox.exe"])

    def test_modern_browsers_are_unknown_to_the_classic_operations(self):
        for record in self.records:
            if record["family"] not in CLASSIC and "classic" not in record["found_by"]:
                self.assertEqual(record["classic"], {"browser": "BROWSER_UNKNOWN", "number": 0}, record["path"])

    def test_the_readable_table_names_each_browser_and_marks_the_default(self):
        code, out, err = self.sample.run("browsers")
        self.assertEqual(code, 0, err)
        for path, _, _ in self.expected:
            self.assertIn(path, out)
        # The table's legend names the mark: "(* the default browser for http)".
        marked = [line for line in out.splitlines() if line.startswith("*")]
        self.assertEqual(len(marked), 1, out)
        self.assertTrue(marked[0].endswith(PF + "Mozilla Firefox\\firefox.exe"), marked[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vandrel", required=True)
    parser.add_argument("--maker", required=True)
    parser.add_argument("--wine-prefix", help="a booted Wine prefix to copy (win32 build)")
    parser.add_argument("--regedit-base", help="a booted win64 prefix to copy and load by regedit (win32 build)")
    args, rest = parser.parse_known_args()
    if args.regedit_base:
        args.wine_prefix = args.regedit_base
    command_test.ARGS = args
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
