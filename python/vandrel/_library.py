"""Finds libvandrel.so.0, loads it once and declares the C functions it exports."""

import ctypes
import os
import pathlib
import threading
from typing import Iterator, List, Optional

LIBRARY_NAME = "libvandrel.so.0"
#: Names the library file to load, instead of searching for it.
LIBRARY_VARIABLE = "VANDREL_LIBRARY"

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


class LibraryNotFoundError(OSError):
    """libvandrel.so.0 could not be loaded from any of the places searched."""


def _candidates() -> Iterator[str]:
    """The files to try, in order: the override alone when set, else the build
    tree next to this module's source folder, else the loader's own search
    (the package's multiarch folder, LD_LIBRARY_PATH)."""
    override = os.environ.get(LIBRARY_VARIABLE)
    if override:
        yield override
        return
    source = pathlib.Path(__file__).resolve().parent.parent.parent
    if (source / "CMakeLists.txt").is_file() and (source / "python" / "vandrel").is_dir():
        for preset in ("default", "release"):
            built = source / "build" / preset / "lib" / LIBRARY_NAME
            if built.is_file():
                yield str(built)
    yield LIBRARY_NAME


_c_size_p = ctypes.POINTER(ctypes.c_size_t)
_c_char_pp = ctypes.POINTER(ctypes.c_char_p)
_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_void_pp = ctypes.POINTER(ctypes.c_void_p)

# name: (result type, argument types); every status is an int.
_FUNCTIONS = {
    "vandrel_status_text": (ctypes.c_char_p, [ctypes.c_int]),
    "vandrel_list_create": (ctypes.c_int, [_c_void_pp]),
    "vandrel_list_free": (None, [ctypes.c_void_p]),
    "vandrel_list_size": (ctypes.c_int, [ctypes.c_void_p, _c_size_p]),
    "vandrel_list_at": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, _c_char_pp, _c_size_p]),
    "vandrel_list_append": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
    "vandrel_update_list": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
    "vandrel_save_browser_path_list": (ctypes.c_int, [ctypes.c_void_p]),
    "vandrel_get_browser_path_list": (ctypes.c_int, [ctypes.c_void_p]),
    "vandrel_get_browser_version": (
        ctypes.c_int,
        [ctypes.c_char_p, _c_int_p, ctypes.POINTER(ctypes.c_uint32), _c_int_p],
    ),
}
# The browser inventory, declared only where the library has it.
_INVENTORY_FUNCTIONS = {
    "vandrel_browsers_find": (ctypes.c_int, [_c_void_pp]),
    "vandrel_browsers_free": (None, [ctypes.c_void_p]),
    "vandrel_browsers_count": (ctypes.c_int, [ctypes.c_void_p, _c_size_p]),
    "vandrel_browsers_text": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, _c_char_pp]),
    "vandrel_browsers_is_default": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, _c_int_p]),
    "vandrel_browsers_classic": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, _c_int_p]),
}


def _declare(library: ctypes.CDLL) -> None:
    for name, (result, arguments) in _FUNCTIONS.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    for name, (result, arguments) in _INVENTORY_FUNCTIONS.items():
        function = getattr(library, name, None)
        if function is not None:
            function.restype = result
            function.argtypes = arguments


def library() -> ctypes.CDLL:
    """The loaded library, loaded at the first call.

    Raises:
        LibraryNotFoundError: no candidate could be loaded; the message lists
            each one tried and why it failed.
    """
    global _library
    with _lock:
        if _library is None:
            failures: List[str] = []
            for candidate in _candidates():
                try:
                    loaded = ctypes.CDLL(candidate)
                    _declare(loaded)
                except (OSError, AttributeError) as error:
                    failures.append(f"{candidate}: {error}")
                    continue
                _library = loaded
                break
            else:
                raise LibraryNotFoundError(
                    "cannot load the Vandrel library (set " + LIBRARY_VARIABLE + " to its path): "
                    + "; ".join(failures)
                )
        return _library


def has_inventory() -> bool:
    """Whether the loaded library has the browser inventory."""
    return hasattr(library(), "vandrel_browsers_find")
