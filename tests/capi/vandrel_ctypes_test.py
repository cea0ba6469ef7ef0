#!/usr/bin/env python3
"""A host in Python: libvandrel.so loaded with ctypes, driven through the C interface
on a sample prefix made afresh in a temporary folder for every case."""
import argparse
import ctypes
import os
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

OK, INVALID_ARGUMENT, OUT_OF_MEMORY, BUFFER_TOO_SMALL, INTERNAL, STORE_WRITE = range(6)


def load(path):
    lib = ctypes.CDLL(path)
    handle = ctypes.c_void_p
    size_p = ctypes.POINTER(ctypes.c_size_t)
    signatures = {
        "vandrel_status_text": (ctypes.c_char_p, [ctypes.c_int]),
        "vandrel_list_create": (ctypes.c_int, [ctypes.POINTER(handle)]),
        "vandrel_list_free": (None, [handle]),
        "vandrel_list_size": (ctypes.c_int, [handle, size_p]),
        "vandrel_list_get": (ctypes.c_int, [handle, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t, size_p]),
        "vandrel_list_at": (ctypes.c_int, [handle, ctypes.c_size_t, ctypes.POINTER(ctypes.c_char_p), size_p]),
        "vandrel_list_clear": (ctypes.c_int, [handle]),
        "vandrel_list_append": (ctypes.c_int, [handle, ctypes.c_char_p]),
        "vandrel_update_list": (ctypes.c_int, [handle, ctypes.c_char_p]),
        "vandrel_save_browser_path_list": (ctypes.c_int, [handle]),
        "vandrel_get_browser_path_list": (ctypes.c_int, [handle]),
        "vandrel_get_browser_version": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int),
                                                       ctypes.POINTER(ctypes.c_uint32),
                                                       ctypes.POINTER(ctypes.c_int)]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    return lib


def ansi(text):
    return text.encode("cp1252")


class List:
    """A list handle of the library, freed when the case ends."""

    def __init__(self, lib):
        self.lib = lib
        self.handle = ctypes.c_void_p()
        assert lib.vandrel_list_create(ctypes.byref(self.handle)) == OK
        assert self.handle.value is not None

    def close(self):
        self.lib.vandrel_list_free(self.handle)
        self.handle = ctypes.c_void_p()

    def size(self):
        size = ctypes.c_size_t()
        assert self.lib.vandrel_list_size(self.handle, ctypes.byref(size)) == OK
        return size.value

    def entry(self, index):
        """Copied out in two steps: the size needed, then the text."""
        needed = ctypes.c_size_t()
        status = self.lib.vandrel_list_get(self.handle, index, None, 0, ctypes.byref(needed))
        assert status == BUFFER_TOO_SMALL, status
        buffer = ctypes.create_string_buffer(needed.value)
        assert self.lib.vandrel_list_get(self.handle, index, buffer, needed.value, None) == OK
        return buffer.raw[:needed.value - 1].decode("cp1252")

    def entries(self):
        return [self.entry(index) for index in range(self.size())]


class CtypesHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load(ARGS.library)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vandrel-ctypes-")
        self.prefix = os.path.join(self.folder, "prefix")
        subprocess.run([ARGS.maker, self.prefix], check=True, stdout=subprocess.DEVNULL)
        self.saved_prefix = os.environ.get("VANDREL_PREFIX")
        os.environ["VANDREL_PREFIX"] = self.prefix
        self.lists = []

    def tearDown(self):
        for handle in self.lists:
            handle.close()
        if self.saved_prefix is None:
            os.environ.pop("VANDREL_PREFIX", None)
        else:
            os.environ["VANDREL_PREFIX"] = self.saved_prefix
        shutil.rmtree(self.folder, ignore_errors=True)

    def new_list(self):
        handle = List(self.lib)
        self.lists.append(handle)
        return handle

    def test_lists_the_sample_prefix(self):
        first = self.new_list()
        self.assertEqual(self.lib.vandrel_get_browser_path_list(first.handle), OK)
        self.assertEqual(first.entries(), FIRST_LIST)
        # The list was stored in its order; stored entries come back first, reversed.
        second = self.new_list()
        self.assertEqual(self.lib.vandrel_get_browser_path_list(second.handle), OK)
        self.assertEqual(second.entries(), SECOND_LIST)

    def test_entry_by_pointer_matches_the_copy(self):
        handle = self.new_list()
        self.assertEqual(self.lib.vandrel_get_browser_path_list(handle.handle), OK)
        for index, expected in enumerate(FIRST_LIST):
            text = ctypes.c_char_p()
            length = ctypes.c_size_t()
            self.assertEqual(self.lib.vandrel_list_at(handle.handle, index, ctypes.byref(text),
                                                      ctypes.byref(length)), OK)
            self.assertEqual(text.value, ansi(expected))
            self.assertEqual(length.value, len(ansi(expected)))
        self.assertEqual(self.lib.vandrel_list_at(handle.handle, len(FIRST_LIST), ctypes.byref(ctypes.c_char_p()),
                                                  None), INVALID_ARGUMENT)

    def test_classifies_the_sample_files(self):
        cases = [
            (IE6, 11, None),
            (NS7, 12, None),
            (NS4, 7, None),
            (NS3, 4, None),
            (VIEWER, 0, None),
            (PROGRAM + "missing\\browser.exe", 0, None),
            (PROGRAM + "missing\\netscp6.exe", 10, 0),  # decided by the file name
        ]
        for path, browser_number, minor_number in cases:
            with self.subTest(path=path):
                browser = ctypes.c_int(-1)
                minor = ctypes.c_uint32(0xDEADBEEF)
                written = ctypes.c_int(42)
                self.assertEqual(self.lib.vandrel_get_browser_version(
                    ansi(path), ctypes.byref(browser), ctypes.byref(minor), ctypes.byref(written)), OK)
                self.assertEqual(browser.value, browser_number)
                if minor_number is None:
                    self.assertEqual((written.value, minor.value), (0, 0xDEADBEEF))
                else:
                    self.assertEqual((written.value, minor.value), (1, minor_number))

    def test_offer_and_save(self):
        handle = self.new_list()
        self.assertEqual(self.lib.vandrel_update_list(handle.handle, ansi('"%s" -new' % NS6)), OK)
        self.assertEqual(self.lib.vandrel_update_list(handle.handle, ansi(VIEWER)), OK)
        self.assertEqual(self.lib.vandrel_update_list(handle.handle, ansi(IE6)), OK)
        self.assertEqual(self.lib.vandrel_update_list(handle.handle, ansi(NS6)), OK)
        self.assertEqual(handle.entries(), [NS6, IE6])
        self.assertEqual(self.lib.vandrel_save_browser_path_list(handle.handle), OK)
        again = self.new_list()
        self.assertEqual(self.lib.vandrel_get_browser_path_list(again.handle), OK)
        self.assertEqual(again.entries()[:2], [IE6, NS6])  # stored entries come back reversed
        self.assertEqual(sorted(again.entries()), sorted(FIRST_LIST))

    def test_a_denied_store_write_is_reported(self):
        handle = self.new_list()
        for path in (NS7, IE6):
            self.assertEqual(self.lib.vandrel_list_append(handle.handle, ansi(path)), OK)
        # No writer can take the user hive's lock while the lock file is a folder.
        lock = os.path.join(self.prefix, ".user.reg.lock")
        if os.path.lexists(lock):
            os.remove(lock)
        os.mkdir(lock)
        self.assertEqual(self.lib.vandrel_save_browser_path_list(handle.handle), STORE_WRITE)
        found = self.new_list()
        self.assertEqual(self.lib.vandrel_get_browser_path_list(found.handle), STORE_WRITE)
        self.assertEqual(sorted(found.entries()), sorted(FIRST_LIST))  # the list holds the result anyway
        os.rmdir(lock)
        self.assertEqual(self.lib.vandrel_save_browser_path_list(handle.handle), OK)

    def test_errors_come_back_as_status(self):
        handle = self.new_list()
        self.assertEqual(self.lib.vandrel_list_append(handle.handle, None), INVALID_ARGUMENT)
        self.assertEqual(self.lib.vandrel_update_list(None, ansi(IE6)), INVALID_ARGUMENT)
        self.assertEqual(self.lib.vandrel_list_get(handle.handle, 0, None, 0, None), INVALID_ARGUMENT)
        self.assertEqual(self.lib.vandrel_status_text(BUFFER_TOO_SMALL), b"buffer too small")
        self.assertEqual(self.lib.vandrel_list_append(handle.handle, ansi("C:\\caf\u00e9.exe")), OK)
        self.assertEqual(handle.entries(), ["C:\\caf\u00e9.exe"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True)
    parser.add_argument("--maker", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
