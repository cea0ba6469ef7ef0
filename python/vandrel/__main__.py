"""python3 -m vandrel: the vandrel command's operations, through the Python module.

    python3 -m vandrel [--prefix DIR] [--json] COMMAND [ARGUMENT...]

Exit status: 0; 1 when the stored list could not be written whole, or the
library failed or could not be loaded; 2 for a usage error.
"""

import argparse
import json
import os
import sys
from typing import Any, Dict, Iterable, List, Optional, Sequence

from . import (InstalledBrowser, StoreWriteError, VandrelError, __version__, browsers,
               get_browser_path_list, get_browser_version, save_browser_path_list, update_list)
from ._text import to_ansi

_OK, _STORE_FAILED, _USAGE = 0, 1, 2


def _classified(paths: Iterable[str], prefix: Optional[str]) -> List[Dict[str, Any]]:
    items: List[Dict[str, Any]] = []
    for path in paths:
        browser, minor = get_browser_version(path, prefix=prefix)
        item = {"path": path, "browser": browser.label, "number": int(browser)}
        if minor is not None:
            item["minor"] = minor
        items.append(item)
    return items


def _print_json(value: object) -> None:
    print(json.dumps(value, indent=2, ensure_ascii=False))


def _print_list(paths: List[str], options: argparse.Namespace) -> None:
    if options.json:
        _print_json(_classified(paths, options.prefix))
    else:
        for path in paths:
            print(path)


def _print_identified(paths: List[str], options: argparse.Namespace) -> None:
    items = _classified(paths, options.prefix)
    if options.json:
        _print_json(items)
        return
    for item in items:
        minor = f", minor {item['minor']}" if "minor" in item else ""
        print(f"{item['path']}: {item['browser']} ({item['number']}){minor}")


def _print_browsers(found: List[InstalledBrowser], as_json: bool) -> None:
    if as_json:
        _print_json([browser.as_json() for browser in found])
        return
    if not found:
        print("No browsers found.")
        return
    rows = [("NAME", "VERSION", "CHANNEL", "ARCH", "SCOPE", "PATH")]
    rows += [(b.name or "-", b.version, b.channel or "-", b.arch, b.scope, b.path) for b in found]
    widths = [max(len(row[column]) for row in rows) for column in range(len(rows[0]))]
    marks = ["  "] + ["* " if browser.default else "  " for browser in found]
    for mark, row in zip(marks, rows):
        cells = [cell + " " * (width - len(cell) + 2) for cell, width in zip(row[:-1], widths)]
        print(mark + "".join(cells) + row[-1])
    if any(browser.default for browser in found):
        print("(* the default browser for http)")


def _parser() -> argparse.ArgumentParser:
    # The options work before the command and after it, as with the vandrel command.
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--prefix", metavar="DIR", default=argparse.SUPPRESS,
                        help="work on this Wine prefix folder")
    common.add_argument("--json", action="store_true", default=argparse.SUPPRESS,
                        help="print JSON instead of text")
    parser = argparse.ArgumentParser(prog="python3 -m vandrel", parents=[common],
                                     description="Find the web browsers of a Wine prefix and keep their list.")
    parser.add_argument("--version", action="version", version=__version__)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    commands.add_parser("browsers", parents=[common], help="every installed browser, with its details")
    commands.add_parser("list", parents=[common], help="find the browsers, merge the stored list, store it")
    identify = commands.add_parser("identify", parents=[common], help="the browser kind of each file")
    identify.add_argument("paths", nargs="+", metavar="PATH")
    offer = commands.add_parser("offer", parents=[common], help="offer paths or command lines to the list")
    offer.add_argument("texts", nargs="+", metavar="TEXT")
    save = commands.add_parser("save", parents=[common], help="store exactly these paths")
    save.add_argument("paths", nargs="+", metavar="PATH")
    commands.add_parser("clear", parents=[common], help="store the empty list")
    return parser


class _UsageError(Exception):
    pass


def _choose_prefix(option: Optional[str]) -> str:
    """The prefix to work on, by the vandrel command's rules: one named by --prefix,
    VANDREL_PREFIX or WINEPREFIX must be a folder; only the default may be missing."""
    named = [(option, "from --prefix"), (os.environ.get("VANDREL_PREFIX"), "from VANDREL_PREFIX"),
             (os.environ.get("WINEPREFIX"), "from WINEPREFIX")]
    for folder, source in named:
        if folder:
            if os.path.isdir(folder):
                return folder
            reason = "is not a folder" if os.path.exists(folder) else "does not exist"
            raise _UsageError(f"prefix {folder} ({source}) {reason}")
    if os.environ.get("XDG_DATA_HOME"):
        folder, source = os.path.join(os.environ["XDG_DATA_HOME"], "vandrel"), "the default below XDG_DATA_HOME"
    elif os.environ.get("HOME"):
        folder, source = os.path.join(os.environ["HOME"], ".local", "share", "vandrel"), "the default below HOME"
    else:
        raise _UsageError("no prefix to work on: HOME and XDG_DATA_HOME are not set; name one with --prefix, "
                          "VANDREL_PREFIX or WINEPREFIX")
    if os.path.exists(folder) and not os.path.isdir(folder):
        raise _UsageError(f"prefix {folder} ({source}) is not a folder")
    return folder


def _check_ansi(words: Iterable[str]) -> None:
    """Refuses, before anything is read or stored, a path the library's code page cannot spell."""
    for word in words:
        try:
            to_ansi(word)
        except UnicodeEncodeError:
            raise _UsageError(f"'{word}' cannot be written in the ANSI code page (Windows-1252) "
                              "that the library uses") from None


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs one command; returns the exit status."""
    options = _parser().parse_args(argv)
    options.json = getattr(options, "json", False)
    try:
        _check_ansi(getattr(options, "paths", []) + getattr(options, "texts", []))
        options.prefix = _choose_prefix(getattr(options, "prefix", None))
    except _UsageError as error:
        print(f"python3 -m vandrel: {error}", file=sys.stderr)
        return _USAGE
    status = _OK
    try:
        if options.command == "browsers":
            _print_browsers(browsers(prefix=options.prefix), options.json)
        elif options.command == "identify":
            _print_identified(options.paths, options)
        elif options.command in ("list", "offer"):
            try:
                paths = get_browser_path_list(prefix=options.prefix)
            except StoreWriteError as error:
                paths, status = error.paths, _STORE_FAILED
            for text in getattr(options, "texts", []):
                paths = update_list(paths, text, prefix=options.prefix)
            if options.command == "offer":
                try:
                    save_browser_path_list(paths, prefix=options.prefix)
                except StoreWriteError:
                    status = _STORE_FAILED
            _print_list(paths, options)
        else:
            paths = options.paths if options.command == "save" else []
            try:
                save_browser_path_list(paths, prefix=options.prefix)
            except StoreWriteError:
                status = _STORE_FAILED
            if options.json:
                _print_list(paths, options)
    except (VandrelError, OSError, ValueError) as error:
        print(f"python3 -m vandrel: {error}", file=sys.stderr)
        return _STORE_FAILED
    return status


if __name__ == "__main__":
    sys.exit(main())
