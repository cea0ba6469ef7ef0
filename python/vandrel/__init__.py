"""Vandrel for Python: the web browsers of a Wine prefix, and their stored list.

A thin layer over the C interface of libvandrel.so.0 (through ctypes, nothing
to compile). Every function takes ``prefix``: the Wine prefix folder to work
on for that call; without it the library uses ``VANDREL_PREFIX``, else
``WINEPREFIX``, else ``${XDG_DATA_HOME:-~/.local/share}/vandrel``.

Paths of the classic list are Windows paths in the ANSI code page
(Windows-1252); the inventory's texts are UTF-8. Failures raise
:class:`VandrelError` with the library's status text.

Example::

    import vandrel
    for browser in vandrel.browsers(prefix="/home/me/.wine"):
        print(browser.name, browser.version, browser.path)
"""

import contextlib
import ctypes
import enum
import os
import threading
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

from . import _text
from ._library import LIBRARY_VARIABLE, LibraryNotFoundError, has_inventory, library

__all__ = [
    "Browser",
    "BrowserVersion",
    "InstalledBrowser",
    "LibraryNotFoundError",
    "LIBRARY_VARIABLE",
    "Status",
    "StoreWriteError",
    "VandrelError",
    "browsers",
    "get_browser_path_list",
    "get_browser_version",
    "has_inventory",
    "save_browser_path_list",
    "update_list",
]

__version__ = "0.1.0"

PathLike = Union[str, "os.PathLike[str]"]


class Status(enum.IntEnum):
    """The status codes of the C interface."""

    OK = 0
    INVALID_ARGUMENT = 1
    OUT_OF_MEMORY = 2
    BUFFER_TOO_SMALL = 3
    INTERNAL = 4
    STORE_WRITE = 5


class Browser(enum.IntEnum):
    """Browser family and generation, as GetBrowserVersion tells it; 9 is never produced."""

    UNKNOWN = 0
    MS_4_NEW = 1
    NS_4_0 = 2
    MS_4_70 = 3
    NS_3 = 4
    MS_4_OLD = 5
    NS_2 = 6
    NS_4_5 = 7
    MS_5 = 8
    NS_6 = 10
    MS_6 = 11
    NS_7 = 12
    MS_7 = 13

    @property
    def label(self) -> str:
        """The name the vandrel command prints, such as ``BROWSER_NS_7``."""
        return "BROWSER_" + self.name


class VandrelError(Exception):
    """A call of the library failed; ``status`` is its code, the message its text."""

    def __init__(self, status: int, text: Optional[str] = None) -> None:
        try:
            self.status: Union[Status, int] = Status(status)
        except ValueError:
            self.status = status
        self.text: str = text if text is not None else _status_text(status)
        super().__init__(self.text)


class StoreWriteError(VandrelError):
    """The call ran to its end but a value of the stored list could not be written.

    ``paths`` holds the list the call produced all the same (empty for a save).
    """

    def __init__(self, paths: List[str]) -> None:
        super().__init__(Status.STORE_WRITE)
        self.paths: List[str] = paths


class BrowserVersion(NamedTuple):
    """What :func:`get_browser_version` tells of a file."""

    browser: Browser
    #: The minor version where the library hands one back, else None.
    minor: Optional[int]


@dataclass(frozen=True)
class InstalledBrowser:
    """One installed browser, with the fields of ``vandrel browsers --json``."""

    path: str
    family: str
    name: str
    channel: str
    version: str
    arch: str
    scope: str
    default: bool
    found_by: Tuple[str, ...] = field(default_factory=tuple)
    classic: Browser = Browser.UNKNOWN

    def as_json(self) -> Dict[str, Any]:
        """The object ``vandrel browsers --json`` prints for this browser."""
        return {
            "path": self.path,
            "family": self.family,
            "name": self.name,
            "channel": self.channel,
            "version": self.version,
            "arch": self.arch,
            "scope": self.scope,
            "default": self.default,
            "found_by": list(self.found_by),
            "classic": {"browser": self.classic.label, "number": int(self.classic)},
        }


def _status_text(status: int) -> str:
    text: Optional[bytes] = library().vandrel_status_text(status)
    return text.decode("ascii", errors="replace") if text else "unknown status"


def _check(status: int) -> None:
    if status != Status.OK:
        raise VandrelError(status)


# The library reads VANDREL_PREFIX at every call; calls that set it for
# themselves take turns, so that two threads do not swap prefixes.
_prefix_lock = threading.RLock()


@contextlib.contextmanager
def _prefix(prefix: Optional[PathLike]) -> Iterator[None]:
    if prefix is None:
        yield
        return
    with _prefix_lock:
        saved = os.environ.get("VANDREL_PREFIX")
        os.environ["VANDREL_PREFIX"] = os.fspath(prefix)
        try:
            yield
        finally:
            if saved is None:
                del os.environ["VANDREL_PREFIX"]
            else:
                os.environ["VANDREL_PREFIX"] = saved


class _List:
    """A list handle of the C interface, freed when the block ends."""

    def __init__(self, paths: Iterable[str] = ()) -> None:
        self._lib = library()
        encoded = [_text.to_ansi(path) for path in paths]
        handle = ctypes.c_void_p()
        _check(self._lib.vandrel_list_create(ctypes.byref(handle)))
        self.handle = handle
        try:
            for entry in encoded:
                _check(self._lib.vandrel_list_append(self.handle, entry))
        except BaseException:
            self.close()
            raise

    def close(self) -> None:
        if self.handle:
            self._lib.vandrel_list_free(self.handle)
            self.handle = ctypes.c_void_p()

    def __enter__(self) -> "_List":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def paths(self) -> List[str]:
        size = ctypes.c_size_t()
        _check(self._lib.vandrel_list_size(self.handle, ctypes.byref(size)))
        result = []
        for index in range(size.value):
            entry = ctypes.c_char_p()
            length = ctypes.c_size_t()
            _check(self._lib.vandrel_list_at(self.handle, index, ctypes.byref(entry), ctypes.byref(length)))
            result.append(_text.from_ansi(ctypes.string_at(entry, length.value)))
        return result


def _finish(status: int, paths: List[str]) -> List[str]:
    if status == Status.STORE_WRITE:
        raise StoreWriteError(paths)
    _check(status)
    return paths


def get_browser_path_list(paths: Iterable[str] = (), *, prefix: Optional[PathLike] = None) -> List[str]:
    """Finds the installed browsers, merges the stored list, stores and returns the result.

    Args:
        paths: A list to start from (offered to first), front first; usually empty.
        prefix: The Wine prefix folder for this call.

    Raises:
        StoreWriteError: the list was built (in ``paths`` of the error) but not all stored.
        VandrelError: any other failure.
    """
    with _prefix(prefix), _List(paths) as handle:
        return _finish(handle._lib.vandrel_get_browser_path_list(handle.handle), handle.paths())


def update_list(paths: Iterable[str], candidate: str, *, prefix: Optional[PathLike] = None) -> List[str]:
    """Offers one path or shell command line to a list and returns the new list.

    A file the list holds moves to the front; a new file that exists and is a
    recognised browser goes to the back in its long form; anything else
    leaves the list as it was. Nothing is stored.
    """
    with _prefix(prefix), _List(paths) as handle:
        _check(handle._lib.vandrel_update_list(handle.handle, _text.to_ansi(candidate)))
        return handle.paths()


def save_browser_path_list(paths: Iterable[str], *, prefix: Optional[PathLike] = None) -> None:
    """Stores exactly these paths, in this order, as the current user's list.

    Raises:
        StoreWriteError: a value could not be written (the others were).
        VandrelError: any other failure.
    """
    with _prefix(prefix), _List(paths) as handle:
        _finish(handle._lib.vandrel_save_browser_path_list(handle.handle), [])


def get_browser_version(path: str, *, prefix: Optional[PathLike] = None) -> BrowserVersion:
    """Tells the browser family and generation of an executable by its Windows path.

    A missing file, or one that is no browser, gives ``Browser.UNKNOWN``.
    """
    lib = library()
    encoded = _text.to_ansi(path)
    browser = ctypes.c_int()
    minor = ctypes.c_uint32()
    written = ctypes.c_int()
    with _prefix(prefix):
        _check(lib.vandrel_get_browser_version(encoded, ctypes.byref(browser), ctypes.byref(minor),
                                               ctypes.byref(written)))
    return BrowserVersion(Browser(browser.value), minor.value if written.value else None)


# The text fields of the inventory, by their number in the C interface.
_FIELDS = ("path", "family", "name", "channel", "version", "arch", "scope", "found_by")


def browsers(prefix: Optional[PathLike] = None) -> List[InstalledBrowser]:
    """Every browser installed for the current user and the machine; writes nothing.

    Raises:
        VandrelError: the inventory failed, or the loaded library has none.
    """
    lib = library()
    if not has_inventory():
        raise VandrelError(Status.INTERNAL, "the loaded Vandrel library has no browser inventory")
    handle = ctypes.c_void_p()
    with _prefix(prefix):
        _check(lib.vandrel_browsers_find(ctypes.byref(handle)))
    try:
        count = ctypes.c_size_t()
        _check(lib.vandrel_browsers_count(handle, ctypes.byref(count)))
        result = []
        for index in range(count.value):
            texts: Dict[str, str] = {}
            for number, name in enumerate(_FIELDS):
                text = ctypes.c_char_p()
                _check(lib.vandrel_browsers_text(handle, index, number, ctypes.byref(text)))
                texts[name] = _text.from_utf8(text.value or b"")
            is_default = ctypes.c_int()
            _check(lib.vandrel_browsers_is_default(handle, index, ctypes.byref(is_default)))
            classic = ctypes.c_int()
            _check(lib.vandrel_browsers_classic(handle, index, ctypes.byref(classic)))
            found_by = tuple(name for name in texts.pop("found_by").split(",") if name)
            result.append(InstalledBrowser(default=bool(is_default.value), found_by=found_by,
                                           classic=Browser(classic.value), **texts))
        return result
    finally:
        lib.vandrel_browsers_free(handle)
