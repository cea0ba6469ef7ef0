"""Tests of the Python module on fresh copies of sample prefixes that the tests make.

VANDREL_TEST_MAKE_SAMPLE names the program that makes the sample prefix, VANDREL_TEST_COMMAND
the vandrel command to compare with (defaults: in build/default/bin of this source tree);
VANDREL_LIBRARY, when set, the library to load.
"""

import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
from typing import Dict, Iterator, List, Optional

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(SOURCE / "python"))

import vandrel  # noqa: E402

MAKE_SAMPLE = pathlib.Path(os.environ.get("VANDREL_TEST_MAKE_SAMPLE", SOURCE / "build/default/bin/vandrel_make_sample"))
COMMAND = pathlib.Path(os.environ.get("VANDREL_TEST_COMMAND", SOURCE / "build/default/bin/vandrel"))

NS7 = "C:\\Program Files\\Netscape\\Netscape\\Netscp.exe"
NS4 = "C:\\Program Files\\Netscape\\Communicator\\Program\\netscape.exe"
NS6 = "C:\\Program Files\\Netscape\\Netscape 6\\Netscp.exe"
NS3 = "C:\\Program Files\\Navigator\\Program\\netscape.exe"
MS6 = "C:\\Program Files\\Web Browser\\msie6.exe"
VIEWER = "C:\\Program Files\\Viewer\\viewer.exe"
# The list the first call finds on a fresh sample, front first.
FIRST_LIST = [MS6, NS7, NS4, NS6, NS3]


class SampleTestCase(unittest.TestCase):
    """Each test works on copies of a sample prefix made once for its class."""

    template: pathlib.Path

    @classmethod
    def setUpClass(cls) -> None:
        if not MAKE_SAMPLE.is_file():
            raise AssertionError(f"no sample maker at {MAKE_SAMPLE}: build the default preset first")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="vandrel-python-sample-"))
        cls.addClassCleanup(shutil.rmtree, folder)
        cls.template = folder / "sample"
        subprocess.run([str(MAKE_SAMPLE), str(cls.template)], check=True, stdout=subprocess.DEVNULL)

    def setUp(self) -> None:
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="vandrel-python-"))
        self.addCleanup(shutil.rmtree, self.work)

    def fresh_prefix(self, name: str = "prefix") -> pathlib.Path:
        prefix = self.work / name
        shutil.copytree(self.template, prefix, symlinks=True)
        return prefix

    def run_python(self, *arguments: str,
                   variables: Optional[Dict[str, str]] = None) -> "subprocess.CompletedProcess[str]":
        environment = dict(os.environ, PYTHONPATH=str(SOURCE / "python"), **(variables or {}))
        return subprocess.run([sys.executable, "-m", "vandrel", *arguments], env=environment,
                              capture_output=True, text=True, check=False)

    def run_command(self, *arguments: str,
                    variables: Optional[Dict[str, str]] = None) -> "subprocess.CompletedProcess[str]":
        environment = dict(os.environ, **(variables or {}))
        return subprocess.run([str(COMMAND), *arguments], env=environment, capture_output=True, text=True,
                              check=False)


@contextlib.contextmanager
def captured_stderr(path: pathlib.Path) -> Iterator[None]:
    """The library's own standard error (file descriptor 2), into a file."""
    sys.stderr.flush()
    saved = os.dup(2)
    with open(path, "wb") as target:
        os.dup2(target.fileno(), 2)
    try:
        yield
    finally:
        os.dup2(saved, 2)
        os.close(saved)


class ClassicListTest(SampleTestCase):
    def test_get_browser_path_list_finds_the_sample_and_stores_it(self) -> None:
        prefix = self.fresh_prefix()
        self.assertEqual(vandrel.get_browser_path_list(prefix=prefix), FIRST_LIST)
        # Stored: a save of one path, then a call starting from nothing, puts the saved path first.
        vandrel.save_browser_path_list([NS3], prefix=prefix)
        self.assertEqual(vandrel.get_browser_path_list(prefix=prefix)[0], NS3)

    def test_get_browser_path_list_starts_from_the_given_list(self) -> None:
        prefix = self.fresh_prefix()
        # The given entries stay in their order, a path that is no file among them.
        found = vandrel.get_browser_path_list([NS6, "C:\\kept.exe"], prefix=prefix)
        self.assertLess(found.index(NS6), found.index("C:\\kept.exe"))
        self.assertEqual(sorted(found), sorted(FIRST_LIST + ["C:\\kept.exe"]))

    def test_update_list(self) -> None:
        prefix = self.fresh_prefix()
        start = [NS7, NS4]
        cases = [
            ("a held path moves to the front", NS4, [NS4, NS7]),
            ("a command line names its file", f'"{NS4}" -url "x"', [NS4, NS7]),
            ("a new browser goes to the back", NS6, [NS7, NS4, NS6]),
            ("a file that is no browser is left out", VIEWER, start),
            ("a missing file is left out", "C:\\missing\\browser.exe", start),
        ]
        for what, candidate, expected in cases:
            with self.subTest(what):
                self.assertEqual(vandrel.update_list(start, candidate, prefix=prefix), expected)

    def test_get_browser_version(self) -> None:
        prefix = self.fresh_prefix()
        cases = [
            (NS7, vandrel.Browser.NS_7),
            (NS4, vandrel.Browser.NS_4_5),
            (NS6, vandrel.Browser.NS_6),
            (NS3, vandrel.Browser.NS_3),
            (MS6, vandrel.Browser.MS_6),
            (VIEWER, vandrel.Browser.UNKNOWN),
            ("C:\\missing.exe", vandrel.Browser.UNKNOWN),
        ]
        for path, browser in cases:
            with self.subTest(path):
                self.assertEqual(vandrel.get_browser_version(path, prefix=prefix),
                                 vandrel.BrowserVersion(browser, None))
        self.assertEqual(vandrel.Browser.NS_7.label, "BROWSER_NS_7")

    def test_prefix_is_set_for_the_call_only(self) -> None:
        prefix = self.fresh_prefix()
        saved = os.environ.get("VANDREL_PREFIX")
        os.environ["VANDREL_PREFIX"] = str(self.work / "elsewhere")
        try:
            self.assertEqual(vandrel.get_browser_path_list(prefix=prefix), FIRST_LIST)
            self.assertEqual(os.environ["VANDREL_PREFIX"], str(self.work / "elsewhere"))
        finally:
            if saved is None:
                del os.environ["VANDREL_PREFIX"]
            else:
                os.environ["VANDREL_PREFIX"] = saved

    def test_a_failed_store_raises_with_the_status_text_and_the_list(self) -> None:
        prefix = self.fresh_prefix()
        # A folder where the user's registry file belongs: no value can be written.
        (prefix / "user.reg").unlink()
        (prefix / "user.reg").mkdir()
        with captured_stderr(self.work / "stderr"), self.assertRaises(vandrel.StoreWriteError) as caught:
            vandrel.get_browser_path_list(prefix=prefix)
        self.assertEqual(caught.exception.status, vandrel.Status.STORE_WRITE)
        self.assertEqual(str(caught.exception), "can not update the registry")
        self.assertEqual(sorted(caught.exception.paths), sorted(FIRST_LIST))
        self.assertIn("Error: can not update the registry.", (self.work / "stderr").read_text())

    def test_text_the_code_page_can_not_spell_is_refused(self) -> None:
        prefix = self.fresh_prefix()
        for text, error in [("C:\\\u4e2d.exe", UnicodeEncodeError), ("C:\\a\0b.exe", ValueError)]:
            with self.subTest(text=text), self.assertRaises(error):
                vandrel.update_list([], text, prefix=prefix)
        # Windows-1252 round trip, with a byte the code page leaves undefined.
        path = "C:\\Caf\u00e9 \u20ac\u0081.exe"
        self.assertEqual(vandrel.update_list([path], path, prefix=prefix), [path])


class LibraryLookupTest(unittest.TestCase):
    def test_the_override_names_the_library_alone(self) -> None:
        missing = "/nonexistent/libvandrel.so.0"
        environment = dict(os.environ, PYTHONPATH=str(SOURCE / "python"), VANDREL_LIBRARY=missing)
        result = subprocess.run([sys.executable, "-c", "import vandrel; vandrel.get_browser_version('C:\\\\x')"],
                                env=environment, capture_output=True, text=True, check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("LibraryNotFoundError", result.stderr)
        self.assertIn(missing, result.stderr)


class CommandTest(SampleTestCase):
    """python3 -m vandrel prints what the vandrel command prints."""

    def setUp(self) -> None:
        super().setUp()
        if not COMMAND.is_file():
            self.fail(f"no vandrel command at {COMMAND}")

    def test_same_output_as_the_command(self) -> None:
        cases = [
            ["list"],
            ["--json", "list"],
            ["identify", NS7, VIEWER, "C:\\missing.exe"],
            ["--json", "identify", MS6, NS4],
            ["offer", NS6, VIEWER],
            ["--json", "save", NS3, NS7],
            ["clear"],
            ["browsers"],
            ["--json", "browsers"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                mine = self.run_python("--prefix", str(self.fresh_prefix("python")), *arguments)
                theirs = self.run_command("--prefix", str(self.fresh_prefix("command")), *arguments)
                self.assertEqual((mine.returncode, mine.stdout), (0, theirs.stdout), mine.stderr)
                self.assertEqual(theirs.returncode, 0, theirs.stderr)
                shutil.rmtree(self.work / "python")
                shutil.rmtree(self.work / "command")

    def test_refusals_before_anything_is_read_match_the_command(self) -> None:
        prefix = self.fresh_prefix()
        stored = (prefix / "user.reg").read_bytes()
        missing = str(self.work / "missing")
        unset = {"VANDREL_PREFIX": "", "WINEPREFIX": ""}
        cases: List[List[str]] = [["--prefix", missing, "list"], ["--prefix", str(prefix / "user.reg"), "list"],
                                  ["--prefix", str(prefix), "offer", "C:\\\u65e5\u672c.exe"],
                                  ["--prefix", str(prefix), "save", NS7, "C:\\\u2603.exe"]]
        environments: List[Dict[str, str]] = [{"VANDREL_PREFIX": missing}, dict(unset, WINEPREFIX=missing),
                                              dict(unset, HOME="", XDG_DATA_HOME="")]
        runs = [(arguments, unset) for arguments in cases] + [(["list"], variables) for variables in environments]
        for arguments, variables in runs:
            with self.subTest(arguments=arguments, variables=variables):
                mine = self.run_python(*arguments, variables=variables)
                theirs = self.run_command(*arguments, variables=variables)
                self.assertEqual((mine.returncode, theirs.returncode), (2, 2), (mine.stderr, theirs.stderr))
                self.assertEqual(mine.stderr.removeprefix("python3 -m vandrel: "),
                                 theirs.stderr.removeprefix("vandrel: "))
                self.assertEqual((mine.stdout, theirs.stdout), ("", ""))
        self.assertFalse(os.path.exists(missing))
        self.assertEqual((prefix / "user.reg").read_bytes(), stored)

    def test_options_after_the_command(self) -> None:
        result = self.run_python("list", "--json", "--prefix", str(self.fresh_prefix()))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([item["path"] for item in json.loads(result.stdout)], FIRST_LIST)

    def test_usage_errors_exit_2(self) -> None:
        cases: List[List[str]] = [[], ["frobnicate"], ["identify"], ["list", "--bogus"]]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.run_python(*arguments).returncode, 2)

    def test_a_failed_store_exits_1(self) -> None:
        prefix = self.fresh_prefix()
        (prefix / "user.reg").unlink()
        (prefix / "user.reg").mkdir()
        result = self.run_python("--prefix", str(prefix), "list")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(sorted(result.stdout.splitlines()), sorted(FIRST_LIST))
        self.assertIn("Error: can not update the registry.", result.stderr)


class BrowsersTest(SampleTestCase):
    def test_records_hold_what_the_command_prints(self) -> None:
        prefix = self.fresh_prefix()
        found = vandrel.browsers(prefix=prefix)
        command = self.run_command("--prefix", str(prefix), "--json", "browsers")
        self.assertEqual(command.returncode, 0, command.stderr)
        self.assertTrue(found, "the sample prefix has browsers of today")
        self.assertEqual([browser.as_json() for browser in found], json.loads(command.stdout))
        for browser in found:
            self.assertIsInstance(browser.found_by, tuple)
            self.assertIsInstance(browser.classic, vandrel.Browser)
            self.assertIsInstance(browser.default, bool)

    def test_an_empty_prefix_has_no_browsers(self) -> None:
        empty = self.work / "empty"
        empty.mkdir()
        self.assertEqual(vandrel.browsers(prefix=empty), [])


if __name__ == "__main__":
    unittest.main()
