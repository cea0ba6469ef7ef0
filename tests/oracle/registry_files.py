#!/usr/bin/env python3
"""The registry files of prefixes made by wineboot, win32 and win64, read by the POSIX
layer key for key as Wine's own registry editor exports them.

Wine exports HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of a fresh prefix (in a win64
prefix the 32-bit editor, so the export shows the 32-bit view that the library's DLL
sees). The POSIX registry_dump then opens every exported key of a copy of that prefix
and reads its sub key names, its value count and every value; each must match. It does
so through the ANSI functions (names in code page 1252) and through the wide ones (every
UTF-16 unit), in the default view and with each view flag: in a win64 prefix the 64-bit
editor's export is the 64-bit view, which KEY_WOW64_64KEY must show; in a win32 prefix
both flags are ignored."""
import codecs
import json
import os
import re
import shutil
import subprocess
import sys

import oracle_common

ROOTS = {"HKEY_LOCAL_MACHINE": "HKLM", "HKEY_CURRENT_USER": "HKCU"}
STRING_TYPES = (1, 2, 7)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(nxt, nxt))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def parse_quoted(line, start):
    """The quoted text at line[start] ('"' there); returns (text, index after the closing quote)."""
    i = start + 1
    while i < len(line):
        if line[i] == "\\":
            i += 2
            continue
        if line[i] == '"':
            return unescape(line[start + 1:i]), i + 1
        i += 1
    raise ValueError("unterminated string: " + line)


def parse_export(path):
    """{(root, key): {name or None: (type, bytes)}} from a registry editor export."""
    with open(path, "rb") as f:
        raw = f.read()
    text = (raw.decode("utf-16", "surrogatepass") if raw[:2] in (codecs.BOM_UTF16_LE, codecs.BOM_UTF16_BE)
            else raw.decode("utf-8"))
    lines = text.replace("\r\n", "\n").split("\n")
    keys, current, i = {}, None, 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and not line.startswith("[") and i < len(lines):
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("[") and line.endswith("]"):
            root, _, key = line[1:-1].partition("\\")
            current = (ROOTS.get(root, root), key)
            keys.setdefault(current, {})
            continue
        if current is None or not line or line.startswith(";") or line.startswith("Windows Registry"):
            continue
        if line.startswith("@="):
            name, rest = None, line[2:]
        else:
            name, end = parse_quoted(line, 0)
            rest = line[end + 1:]
        if rest.startswith('"'):
            data, _ = parse_quoted(rest, 0)
            keys[current][name] = (1, (data + "\0").encode("utf-16-le"))
        elif rest.startswith("dword:"):
            keys[current][name] = (4, int(rest[6:], 16).to_bytes(4, "little"))
        else:
            match = re.match(r"hex(?:\(([0-9a-fA-F]+)\))?:(.*)", rest)
            kind = int(match.group(1), 16) if match.group(1) else 3
            data = bytes(int(b, 16) for b in match.group(2).replace(" ", "").split(",") if b)
            keys[current][name] = (kind, data)
    return keys


def ansi(data):
    """What RegQueryValueExA gives for string data stored as UTF-16: the text in code page 1252."""
    if len(data) % 2:
        data = data + b"\0"
    return data.decode("utf-16-le", "surrogatepass").encode("cp1252", "replace")


def file_keys(path):
    """Key paths of a Wine registry file, lower-cased, and those that are symbolic links."""
    keys, links, last = set(), set(), None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("["):
                end = line.rindex("]")
                name = re.sub(r"\\x([0-9a-fA-F]{1,4})", lambda m: chr(int(m.group(1), 16)), line[1:end])
                name = name.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")
                last = re.sub(r"\\(.)", r"\1", name).lower()
                keys.add(last)
            elif line.startswith("#link") and last is not None:
                links.add(last)
    return keys, links


def view_names(key, view64=False):
    """The names a key of the 32-bit view may have in the files of a win64 prefix
    (of the 64-bit view: its own)."""
    lower = key.lower()
    names = [lower]
    if view64:
        return names
    if lower.startswith("software\\"):
        names.append("software\\wow6432node\\" + lower[9:])
    if lower.startswith("software\\classes\\"):
        names.append("software\\classes\\wow6432node\\" + lower[17:])
    return names


def explanation(root, key, files, view64=False):
    """Why a difference at this key is expected, or None."""
    keys, links = files[root]
    names = view_names(key, view64)
    for name in names:
        parts = name.split("\\")
        for n in range(1, len(parts) + 1):
            if "\\".join(parts[:n]) in links:
                return "link"
    if not any(name in keys or any(k.startswith(name + "\\") for k in keys) for name in names):
        return "volatile"
    return None


def latin1_name(text):
    return text.encode("cp1252").decode("latin-1")


KEY_WOW64_64KEY = 0x100
KEY_WOW64_32KEY = 0x200


def export(prefix, arch, work, loader, regedit, label):
    """{(root, key): values} of both roots as this registry editor exports them."""
    exported = {}
    for root in ROOTS:
        out = os.path.join(work, "%s-%s.reg" % (label, root))
        subprocess.run([loader, regedit, "/E", oracle_common.windows_path(out), root],
                       env=oracle_common.wine_env(prefix, arch), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        exported.update(parse_export(out))
    return exported


def children_of(exported):
    children = {}
    for root, key in exported:
        if "\\" in key:
            parent, _, name = key.rpartition("\\")
            children.setdefault((root, parent), []).append(name)
    return children


def units(text):
    return text.encode("utf-16-le", "surrogatepass").hex()


def from_units(hex_text):
    return bytes.fromhex(hex_text).decode("utf-16-le", "surrogatepass")


def compare_wide(args, arch, work, posix_prefix, exported, files, view):
    """Every exported key read through the wide functions with this view flag; the problems found."""
    children = children_of(exported)
    requests = [{"root": root, "key": units(key), "view": view,
                 "values": [None if n is None else units(n) for n in values]}
                for (root, key), values in sorted(exported.items()) if key]
    request_file = os.path.join(work, "request-wide-%x.json" % view)
    with open(request_file, "w") as out:
        json.dump(requests, out)
    answers = oracle_common.json_lines(oracle_common.run_posix(
        posix_prefix, os.path.join(args.posix_bin, "registry_dump"), ["--wide", request_file]))
    view64 = view == KEY_WOW64_64KEY and arch == "win64"
    problems, explained = [], 0
    for request, answer in zip(requests, answers):
        root, key = request["root"], from_units(request["key"])
        values = exported[(root, key)]
        where = "%s\\%s (wide, view flag %#x)" % (root, key, view)
        before = len(problems)
        if answer.get("open") != 0:
            problems.append("%s: the POSIX layer cannot open it (%s)" % (where, answer.get("open")))
        else:
            expected = [c for c in children.get((root, key), [])
                        if explanation(root, key + "\\" + c, files, view64) != "volatile"]
            got = [from_units(c) for c in answer["sub_keys"]]
            if sorted(got, key=str.lower) != sorted(expected, key=str.lower):
                problems.append("%s: sub keys %s, the export shows %s" % (where, got, expected))
            if answer["value_count"] != len(values):
                problems.append("%s: %d values, the export shows %d" % (where, answer["value_count"], len(values)))
            for value in answer["values"]:
                name = None if value["name"] is None else from_units(value["name"])
                kind, data = values[name]
                if value["result"] != 0:
                    problems.append("%s: value %r not readable (%s)" % (where, name, value["result"]))
                elif value["type"] != kind or bytes.fromhex(value["data"]) != data:
                    problems.append("%s: value %r is type %d %r, the export shows type %d %r" %
                                    (where, name, value["type"], bytes.fromhex(value["data"])[:80], kind, data[:80]))
        if len(problems) > before and explanation(root, key, files, view64):
            explained += 1
            del problems[before:]
    if len(answers) != len(requests):
        problems.append("registry_dump --wide answered %d of %d keys" % (len(answers), len(requests)))
    print("  wide, view flag %#x: %d keys compared (%d explained as above), %d differences" %
          (view, len(requests), explained, len(problems)))
    for problem in problems[:100]:
        print("    " + problem)
    return len(requests), problems


def check_prefix(args, arch):
    work = os.path.join(args.work, "registry-" + arch)
    shutil.rmtree(work, ignore_errors=True)
    prefix = oracle_common.clone_prefix(oracle_common.base_prefix(args.work, arch), os.path.join(work, "wine"))
    regedit = "C:\\windows\\syswow64\\regedit.exe" if arch == "win64" else "regedit"
    exported = export(prefix, arch, work, "wine", regedit, "32")
    exported64 = export(prefix, arch, work, oracle_common.wine_loader(arch), "regedit", "64") if arch == "win64" else None
    oracle_common.stop_wine(prefix, arch)
    # The POSIX layer reads the files as wineboot and the editor's run left them.
    posix_prefix = oracle_common.clone_prefix(prefix, os.path.join(work, "posix"))
    children = {}
    for root, key in exported:
        if "\\" in key:
            parent, _, name = key.rpartition("\\")
            children.setdefault((root, parent), []).append(name)
    requests, skipped = [], 0
    for (root, key), values in sorted(exported.items()):
        if not key:
            continue
        try:
            requests.append({"root": root, "key": latin1_name(key),
                             "values": [None if n is None else latin1_name(n) for n in values]})
        except UnicodeEncodeError:
            skipped += 1
    request_file = os.path.join(work, "request.json")
    with open(request_file, "w") as out:
        json.dump(requests, out)
    answers = oracle_common.json_lines(oracle_common.run_posix(
        posix_prefix, os.path.join(args.posix_bin, "registry_dump"), [request_file]))
    files = {"HKLM": file_keys(os.path.join(posix_prefix, "system.reg")),
             "HKCU": file_keys(os.path.join(posix_prefix, "user.reg"))}
    problems, explained = [], {}
    for request, answer in zip(requests, answers):
        root, key = request["root"], request["key"].encode("latin-1").decode("cp1252")
        values = exported[(root, key)]
        where = "%s\\%s" % (root, key)
        before = len(problems)
        if answer.get("open") != 0:
            problems.append("%s: the POSIX layer cannot open it (%s)" % (where, answer.get("open")))
            reason = explanation(root, key, files)
            if reason:
                explained.setdefault(reason, []).append(where)
                del problems[before:]
            continue
        # A name outside the code page comes back from RegEnumKeyExA with "?" for those characters.
        # Volatile children live in the wineserver only.
        expected_children = [c.encode("cp1252", "replace").decode("latin-1") for c in children.get((root, key), [])
                             if explanation(root, key + "\\" + c, files) != "volatile"]
        if sorted(answer["sub_keys"], key=str.lower) != sorted(expected_children, key=str.lower):
            problems.append("%s: sub keys %s, the export shows %s" % (where, answer["sub_keys"], expected_children))
        if answer["value_count"] != len(values):
            problems.append("%s: %d values, the export shows %d" % (where, answer["value_count"], len(values)))
        for got in answer["values"]:
            name = None if got["name"] is None else got["name"].encode("latin-1").decode("cp1252")
            kind, data = values[name]
            want = ansi(data) if kind in STRING_TYPES else data
            if got["result"] != 0:
                problems.append("%s: value %r not readable (%s)" % (where, name, got["result"]))
            elif got["type"] != kind or bytes.fromhex(got["data"]) != want:
                problems.append("%s: value %r is type %d %r, the export shows type %d %r" %
                                (where, name, got["type"], bytes.fromhex(got["data"])[:80], kind, want[:80]))
        reason = explanation(root, key, files) if len(problems) > before else None
        if reason:
            explained.setdefault(reason, []).append(where)
            del problems[before:]
    if len(answers) != len(requests):
        problems.append("registry_dump answered %d of %d keys" % (len(answers), len(requests)))
    value_count = sum(len(r["values"]) for r in requests)
    print("%s: %d keys and %d values compared, %d keys with names outside code page 1252 left out, %d differences" %
          (arch, len(requests), value_count, skipped, len(problems)))
    for reason, text in (("volatile", "volatile keys, held by the wineserver only and never in the files"),
                         ("link", "symbolic-link keys (#link) and keys below them, which Wine follows")):
        where = explained.get(reason, [])
        if where:
            print("  explained: %d %s, e.g. %s" % (len(where), text, ", ".join(where[:3])))
    for problem in problems[:200]:
        print("  " + problem)
    # The wide functions: the 32-bit editor's view by default and with KEY_WOW64_32KEY; the 64-bit
    # editor's with KEY_WOW64_64KEY, and on a win32 prefix the same export whatever the flag.
    count = len(requests)
    for view, keys in ((0, exported), (KEY_WOW64_32KEY, exported),
                       (KEY_WOW64_64KEY, exported64 if exported64 is not None else exported)):
        compared, found = compare_wide(args, arch, work, posix_prefix, keys, files, view)
        count += compared
        problems += found
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return count, problems


def main():
    args = oracle_common.parse_args(__doc__)
    total, failures = 0, 0
    for arch in ("win32", "win64"):
        count, problems = check_prefix(args, arch)
        total += count
        failures += len(problems)
    print("%d passed, %d failed" % (total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
