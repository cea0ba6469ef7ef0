#!/usr/bin/env python3
"""The vandrel command on the sample prefix: output, order, JSON, exit codes and usage errors.

POSIX: each case runs on a fresh sample prefix made by vandrel_make_sample.
win32 (--wine-prefix): the sample is loaded into a Wine prefix of its own by running
the maker under Wine, and vandrel.exe runs there: both builds must print the same.
"""
import argparse
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None

PROGRAM = "C:\\Program Files\\"
IE6 = PROGRAM + "Web Browser\\msie6.exe"
NS7 = PROGRAM + "Netscape\\Netscape\\Netscp.exe"
NS4 = PROGRAM + "Netscape\\Communicator\\Program\\netscape.exe"
NS6 = PROGRAM + "Netscape\\Netscape 6\\Netscp.exe"
NS3 = PROGRAM + "Navigator\\Program\\netscape.exe"
VIEWER = PROGRAM + "Viewer\\viewer.exe"

FIRST_LIST = [IE6, NS7, NS4, NS6, NS3]
SECOND_LIST = [NS3, NS6, NS4, NS7, IE6]


def wine_env(prefix):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.pop("DISPLAY", None)
    return env


class Sample:
    """A fresh sample prefix and a way to run vandrel on it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-sample-")
        if ARGS.wine_prefix:
            self.prefix = os.path.join(self.folder, "wine")
            shutil.copytree(ARGS.wine_prefix, self.prefix, symlinks=True)
            self.env = wine_env(self.prefix)
            subprocess.run(["wine", ARGS.maker], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            self.prefix = os.path.join(self.folder, "prefix")
            self.env = dict(os.environ)
            self.env.pop("VANDREL_PREFIX", None)
            subprocess.run([ARGS.maker, self.prefix], check=True)

    def run(self, *args, prefix_option=True):
        command = [ARGS.vandrel]
        if ARGS.wine_prefix:
            command = ["wine", ARGS.vandrel]
        elif prefix_option:
            command += ["--prefix", self.prefix]
        # Words go in as UTF-8, the locale's encoding: Wine makes the wide command line of them.
        result = subprocess.run(command + [a.encode("utf-8") for a in args], env=self.env, capture_output=True)
        out = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        err = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        return result.returncode, out, err

    def run_on_terminal(self, *args):
        """Standard output on a terminal (under Wine: a console); gives the exit code and the bytes shown."""
        command = ["wine", ARGS.vandrel] if ARGS.wine_prefix else [ARGS.vandrel, "--prefix", self.prefix]
        leader, follower = pty.openpty()
        try:
            process = subprocess.Popen(command + [a.encode("utf-8") for a in args], env=self.env, stdin=follower,
                                       stdout=follower, stderr=subprocess.DEVNULL)
            os.close(follower)
            follower = -1
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal is gone once the program has ended
                    break
                if not chunk:
                    break
                shown += chunk
            code = process.wait()
        finally:
            if follower >= 0:
                os.close(follower)
            os.close(leader)
        # A console may add its own control sequences; keep the printable text.
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", shown).decode("utf-8", "replace")
        return code, text.replace("\r", "")

    def add_browser_copy(self, source, target):
        """Copies a sample browser to another Windows path of drive C."""
        def host(path):
            return os.path.join(self.prefix, "drive_c", *path[3:].split("\\"))
        os.makedirs(os.path.dirname(host(target)), exist_ok=True)
        shutil.copyfile(host(source), host(target))

    def add_key_below_the_store(self):
        """A sub key below the stored list's key, as any program may make one."""
        key = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths\\Below"
        if ARGS.wine_prefix:
            subprocess.run(["wine", "reg", "add", "HKCU\\" + key, "/v", "inner", "/d", "kept", "/f"], env=self.env,
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            with open(os.path.join(self.prefix, "user.reg"), "a", encoding="utf-8") as hive:
                hive.write('\n[%s] 1700000000\n"inner"="kept"\n' % key.replace("\\", "\\\\"))

    def close(self):
        if ARGS.wine_prefix:
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)


class VandrelCommandTest(unittest.TestCase):
    def setUp(self):
        self.sample = Sample()

    def tearDown(self):
        self.sample.close()

    def lines(self, *args):
        code, out, err = self.sample.run(*args)
        self.assertEqual(code, 0, err)
        return out.splitlines()

    def test_list_finds_the_sample_browsers_in_order(self):
        self.assertEqual(self.lines("list"), FIRST_LIST)
        # Entries held by both the probes and the store change places on the next call.
        self.assertEqual(self.lines("list"), SECOND_LIST)

    def test_list_json_classifies_each_entry(self):
        entries = json.loads("\n".join(self.lines("--json", "list")))
        self.assertEqual([e["path"] for e in entries], FIRST_LIST)
        self.assertEqual([e["browser"] for e in entries],
                         ["BROWSER_MS_6", "BROWSER_NS_7", "BROWSER_NS_4_5", "BROWSER_NS_6", "BROWSER_NS_3"])
        self.assertEqual([e["number"] for e in entries], [11, 12, 7, 10, 4])
        self.assertTrue(all("minor" not in e for e in entries))

    def test_identify_prints_name_number_and_minor(self):
        self.assertEqual(self.lines("identify", IE6, VIEWER, PROGRAM + "Nowhere\\x.exe"), [
            IE6 + ": BROWSER_MS_6 (11)",
            VIEWER + ": BROWSER_UNKNOWN (0)",
            PROGRAM + "Nowhere\\x.exe: BROWSER_UNKNOWN (0)",
        ])

    def test_offer_moves_a_known_browser_to_the_front(self):
        lines = self.lines("offer", '"%s" -url "%%1"' % NS6.upper(), VIEWER)
        self.assertEqual(lines, [NS6, IE6, NS7, NS4, NS3])

    def test_save_then_clear(self):
        self.assertEqual(self.lines("save", NS3, NS7), [])
        # Stored paths come back in reverse order, ahead of the rest.
        self.assertEqual(self.lines("list")[:2], [NS7, NS3])
        self.assertEqual(self.lines("clear"), [])
        self.assertEqual(self.lines("list"), [NS7, NS4, NS6, NS3, IE6])

    def test_save_and_clear_with_a_key_below_the_store(self):
        self.assertEqual(self.lines("save", NS3, NS7, NS4), [])
        self.sample.add_key_below_the_store()
        # The key cannot be deleted; the shorter list must still read back whole and alone.
        self.assertEqual(self.lines("save", NS6), [])
        self.assertEqual(self.lines("list"), [NS6, NS7, NS4, NS3, IE6])
        self.assertEqual(self.lines("clear"), [])
        self.assertEqual(self.lines("list"), [NS7, NS4, NS6, NS3, IE6])

    def browsers(self, *args):
        return json.loads("\n".join(self.lines(*args)))

    def test_browsers_json_has_exactly_the_record_fields(self):
        records = self.browsers("browsers", "--json")
        self.assertEqual(self.browsers("--json", "browsers"), records)
        fields = ["path", "family", "name", "channel", "version", "arch", "scope", "default", "found_by", "classic"]
        for record in records:
            self.assertEqual(list(record), fields)
            self.assertIn(record["scope"], ("machine", "user"))
            self.assertIsInstance(record["default"], bool)
            self.assertEqual(list(record["classic"]), ["browser", "number"])
        by_path = {r["path"]: r for r in records}
        chrome = by_path[PROGRAM + "Google\\Chrome\\Application\\chrome.exe"]
        self.assertEqual((chrome["family"], chrome["name"], chrome["channel"], chrome["arch"], chrome["scope"]),
                         ("chrome", "Google Chrome", "stable", "x64", "machine"))
        self.assertEqual(chrome["found_by"][0], "start-menu")
        self.assertEqual(by_path[NS7]["classic"], {"browser": "BROWSER_NS_7", "number": 12})
        self.assertEqual([r["family"] for r in records if r["default"]], ["firefox"])
        for record in records:
            for decoy in ("webview", "update", "winebrowser", "notepad++", "pale moon", "wrong types"):
                self.assertNotIn(decoy, record["path"].lower())

    def test_browsers_table_lists_the_same_records(self):
        records = self.browsers("browsers", "--json")
        table = self.lines("browsers")
        self.assertTrue(table[0].startswith("  NAME"), table[0])
        self.assertEqual(len(table), len(records) + 2)
        rows = table[1:-1]
        for record, row in zip(records, rows):
            self.assertTrue(row.endswith(record["path"]), row)
            self.assertEqual(row.startswith("* "), record["default"], row)

    def test_browsers_stores_nothing(self):
        self.lines("browsers")
        self.lines("browsers", "--json")
        # A first "list" still finds the sample as a fresh one, so no store was written.
        self.assertEqual(self.lines("list"), FIRST_LIST)

    def test_usage_errors_exit_2_with_a_message(self):
        for args in ([], ["frobnicate"], ["identify"], ["save"], ["list", "extra"], ["browsers", "extra"]):
            code, out, err = self.sample.run(*args)
            self.assertEqual(code, 2, args)
            self.assertNotEqual(err.strip(), "", args)

    def test_unknown_command_is_named(self):
        code, _, err = self.sample.run("frobnicate")
        self.assertEqual(code, 2)
        self.assertIn("unknown command 'frobnicate'", err)

    def test_json_paths_are_utf8(self):
        code, out, err = self.sample.run("--json", "identify", PROGRAM + "Caf\xe9\\x.exe")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)[0]["path"], PROGRAM + "Caf\u00e9\\x.exe")

    def test_paths_the_code_page_spells_round_trip_through_the_store(self):
        # Latin-1 letters and the code page's own additions (euro sign, OE, trade mark).
        for folder in ("Caf\u00e9 \u00c9t\u00e9", "\u20ac \u0152uvre\u2122"):
            with self.subTest(folder=folder):
                self.tearDown()
                self.setUp()
                browser = PROGRAM + folder + "\\msie6.exe"
                self.sample.add_browser_copy(IE6, browser)
                self.assertEqual(self.lines("identify", browser), [browser + ": BROWSER_MS_6 (11)"])
                self.assertEqual(self.lines("offer", browser), FIRST_LIST + [browser])
                # Read back from the store by the next call, printed as UTF-8.
                self.assertEqual(self.lines("list"), SECOND_LIST + [browser])
                self.assertEqual(self.lines("save", browser, NS3), [])
                # Found by no probe: the stored path comes back behind the rest.
                self.assertEqual(self.lines("list"), [NS3, NS7, NS4, NS6, IE6, browser])

    def test_a_path_outside_the_code_page_is_a_usage_error_and_changes_nothing(self):
        self.assertEqual(self.lines("save", NS3, NS7), [])
        for command in ("save", "offer", "identify"):
            for path in ("C:\\\u65e5\u672c\\x.exe", PROGRAM + "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1\\Netscp.exe",
                         PROGRAM + "Caf\u00e9 \u2603\\x.exe"):
                with self.subTest(command=command, path=path):
                    code, out, err = self.sample.run(command, NS3, path)
                    self.assertEqual(code, 2)
                    self.assertEqual(out, "")
                    self.assertIn("'" + path + "'", err)
        # The store still holds what the first save put there.
        self.assertEqual(self.lines("list")[:2], [NS7, NS3])

    def test_plain_output_on_a_terminal_shows_the_characters(self):
        browser = PROGRAM + "Caf\u00e9 \u20ac\\msie6.exe"
        self.sample.add_browser_copy(IE6, browser)
        code, shown = self.sample.run_on_terminal("offer", browser)
        self.assertEqual(code, 0)
        self.assertEqual(shown.splitlines()[-len(FIRST_LIST) - 1:], FIRST_LIST + [browser])

    def test_help_and_version(self):
        code, out, _ = self.sample.run("--help")
        self.assertEqual(code, 0)
        for command in ("list", "identify", "offer", "save", "clear"):
            self.assertIn(command, out)
        code, out, _ = self.sample.run("--version")
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("vandrel "))

    @unittest.skipIf(len(sys.argv) > 0 and "--wine-prefix" in sys.argv, "POSIX option")
    def test_unusable_prefix_is_a_usage_error(self):
        not_a_folder = os.path.join(self.sample.folder, "file")
        open(not_a_folder, "w").close()
        code, _, err = self.sample.run("--prefix", not_a_folder, "list", prefix_option=False)
        self.assertEqual(code, 2)
        self.assertIn("not a folder", err)

    @unittest.skipIf(len(sys.argv) > 0 and "--wine-prefix" in sys.argv, "POSIX failure injection")
    def test_failed_store_write_exits_1_with_the_error_line(self):
        # A folder where the user hive should be: every write of the store fails.
        user_reg = os.path.join(self.sample.prefix, "user.reg")
        os.remove(user_reg)
        os.mkdir(user_reg)
        code, out, err = self.sample.run("save", NS3, NS7)
        self.assertEqual(code, 1)
        self.assertEqual(err.splitlines(), ["Error: can not update the registry."] * 2 +
                         ["vandrel: the store does not read back as saved (2 paths saved, 0 read back)"])


@unittest.skipIf(len(sys.argv) > 0 and "--wine-prefix" in sys.argv, "POSIX prefix selection")
class PrefixSelectionTest(unittest.TestCase):
    """Which prefix the command works on: a named one must exist, only the default folder is made,
    and only by a write."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-prefixes-")
        self.sample = os.path.join(self.folder, "sample")
        subprocess.run([ARGS.maker, self.sample], check=True)
        self.home = os.path.join(self.folder, "home")
        self.missing = os.path.join(self.folder, "mistyped")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_with(self, env, *args):
        chosen = {k: v for k, v in os.environ.items() if k not in ("VANDREL_PREFIX", "WINEPREFIX", "HOME", "XDG_DATA_HOME")}
        chosen.update(env)
        result = subprocess.run([ARGS.vandrel] + list(args), env=chosen, capture_output=True, text=True)
        return result.returncode, result.stdout, result.stderr

    def test_a_named_prefix_that_does_not_exist_is_a_usage_error_naming_it(self):
        cases = [({"HOME": self.home}, ["--prefix", self.missing], "--prefix"),
                 ({"HOME": self.home, "VANDREL_PREFIX": self.missing}, [], "VANDREL_PREFIX"),
                 ({"HOME": self.home, "WINEPREFIX": self.missing}, [], "WINEPREFIX"),
                 ({"VANDREL_PREFIX": self.sample}, ["--prefix", self.missing], "--prefix"),
                 ({"WINEPREFIX": self.sample, "VANDREL_PREFIX": self.missing}, [], "VANDREL_PREFIX")]
        for env, option, source in cases:
            for command in (["save", NS3], ["list"], ["identify", NS3], ["clear"]):
                with self.subTest(env=env, option=option, command=command):
                    code, out, err = self.run_with(env, *(option + command))
                    self.assertEqual((code, out), (2, ""))
                    self.assertIn("prefix %s (from %s) does not exist" % (self.missing, source), err)
                    self.assertFalse(os.path.lexists(self.missing))
                    self.assertFalse(os.path.lexists(self.home))

    def test_named_prefixes_are_taken_in_order(self):
        for env, option in [({"VANDREL_PREFIX": self.sample, "WINEPREFIX": self.missing}, []),
                            ({"WINEPREFIX": self.sample}, []),
                            ({"VANDREL_PREFIX": self.missing}, ["--prefix", self.sample])]:
            with self.subTest(env=env, option=option):
                code, out, err = self.run_with(env, *(option + ["identify", IE6]))
                self.assertEqual(code, 0, err)
                self.assertEqual(out.splitlines(), [IE6 + ": BROWSER_MS_6 (11)"])

    def test_only_the_default_folder_is_made_and_only_by_a_write(self):
        data = os.path.join(self.folder, "data")
        for env, default in [({"HOME": self.home}, os.path.join(self.home, ".local", "share", "vandrel")),
                             ({"XDG_DATA_HOME": data, "HOME": self.home}, os.path.join(data, "vandrel")),
                             ({"XDG_DATA_HOME": data}, os.path.join(data, "vandrel"))]:
            with self.subTest(env=env):
                code, out, err = self.run_with(env, "identify", NS3)
                self.assertEqual(code, 0, err)
                self.assertFalse(os.path.lexists(default))
                code, out, err = self.run_with(env, "save", NS3)
                self.assertEqual(code, 0, err)
                self.assertTrue(os.path.isfile(os.path.join(default, "user.reg")))
                shutil.rmtree(self.home, ignore_errors=True)
                shutil.rmtree(data, ignore_errors=True)

    def test_without_home_or_a_named_prefix_there_is_no_prefix(self):
        existed = os.path.lexists("/.local/share/vandrel")
        for command in (["list"], ["save", NS3], ["identify", NS3], ["browsers"]):
            with self.subTest(command=command):
                code, out, err = self.run_with({}, *command)
                self.assertEqual((code, out), (2, ""))
                self.assertIn("no prefix to work on", err)
                self.assertIn("--prefix", err)
        self.assertEqual(os.path.lexists("/.local/share/vandrel"), existed)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--vandrel", required=True)
    parser.add_argument("--maker", required=True)
    parser.add_argument("--wine-prefix", help="a booted Wine prefix to copy for each case (win32 build)")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
