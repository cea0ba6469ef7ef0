#!/usr/bin/env python3
"""Wine as the reader of every crash state of an addition to user.reg.

torn_append_states (the POSIX build) writes a hive through the layer, makes additions, and
leaves every state a crash may leave (each front part of the addition, and the addition's
length of zero bytes) as files, having read each one through the layer itself. Here one
Wine process loads every file with RegLoadKeyA, the server's own loader of registry text
files (the code that reads user.reg at start), and each state must hold every key and value
of the file before the addition, unchanged; the added value may be missing, present without
data (how Wine reads a value line cut short), or whole, and nothing else may appear. Each
state with one more value written on top of it by the layer must hold that value too.
"""
import argparse
import os
import subprocess
import sys


# The value torn_append_states writes on top of each crash state, as the next save would.
LATER_KEY = "software\\korvalen\\networking\\browser settings\\browser paths"
LATER_WHOLE = (1, b"C:\\Later\\l.exe\0".hex())


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def parse_dump(text):
    files = {}
    current = None
    for line in text.splitlines():
        if line.startswith("file "):
            path, result = line[5:].rsplit(" ", 1)
            current = {"result": int(result), "keys": set(), "values": {}}
            files[path] = current
        elif line.startswith("key ") and current is not None:
            current["keys"].add(line[4:].lower())
        elif line.startswith("value ") and current is not None:
            key, name, value_type, data = line[6:].rsplit("|", 3)
            current["values"][(key.lower(), bytes.fromhex(name).decode("latin-1").lower())] = (int(value_type), data)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--posix-bin", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    maker = os.path.join(args.posix_bin, "torn_append_states")
    if not os.path.exists(maker):
        print("no POSIX build at %s (scripts/test-all.sh builds it first)" % args.posix_bin)
        return 1
    made = subprocess.run([maker, args.work], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(made.stdout.strip())
    if made.returncode != 0:
        print("the POSIX layer itself read some states wrongly")
        return 1

    cases = {}
    states = []
    with open(os.path.join(args.work, "states.txt"), encoding="utf-8") as manifest:
        for line in manifest:
            fields = line.split()
            if fields[0] == "case":
                number, key, name, value_type, data, base = fields[1:]
                cases[number] = {
                    "key": bytes.fromhex(key).decode("latin-1").lower(),
                    "name": bytes.fromhex(name).decode("latin-1").lower(),
                    "whole": (int(value_type), data),
                    "base": base,
                }
            elif fields[0] in ("state", "later"):
                states.append((fields[1], fields[2], fields[0] == "later"))
    if not cases or not states:
        print("no states were made")
        return 1

    listing = os.path.join(args.work, "wine-list.txt")
    output = os.path.join(args.work, "wine-read.txt")
    with open(listing, "w", encoding="latin-1") as out:
        for case in cases.values():
            out.write(windows_path(case["base"]) + "\n")
        for _, path, _ in states:
            out.write(windows_path(path) + "\n")
    subprocess.run([args.wine_run, args.checker, windows_path(listing), windows_path(output)], check=True)
    with open(output, encoding="latin-1") as dump:
        files = parse_dump(dump.read())

    problems = []
    seen = {"missing": 0, "without data": 0, "whole": 0}
    for number, case in cases.items():
        base = files.get(windows_path(case["base"]))
        if base is None or base["result"] != 0 or not base["values"]:
            problems.append("case %s: Wine did not load the file before the addition" % number)
            continue
        added = (case["key"], case["name"])
        if added in base["values"]:
            problems.append("case %s: the added value was there before" % number)
    later_value = (LATER_KEY, "later")
    for number, path, later in states:
        case = cases[number]
        base = files.get(windows_path(case["base"]))
        state = files.get(windows_path(path))
        name = os.path.basename(path)
        if base is None:
            continue
        if state is None or state["result"] != 0:
            problems.append("%s: Wine did not load it (%s)" % (name, None if state is None else state["result"]))
            continue
        for where, value in base["values"].items():
            if state["values"].get(where) != value:
                problems.append("%s: %s\\%s reads %s, before %s" % (name, where[0], where[1],
                                                                    state["values"].get(where), value))
        if not base["keys"] <= state["keys"]:
            problems.append("%s: keys lost: %s" % (name, sorted(base["keys"] - state["keys"])))
        added = (case["key"], case["name"])
        extra = {k: v for k, v in state["values"].items() if k not in base["values"]}
        extra.pop(added, None)
        if later:
            if extra.pop(later_value, None) != LATER_WHOLE:
                problems.append("%s: the value written after the crash does not read back" % name)
        if extra:
            problems.append("%s: values that were never written: %s" % (name, extra))
        now = state["values"].get(added)
        if now is None:
            seen["missing"] += 1
        elif now == (0, ""):
            seen["without data"] += 1
        elif now == case["whole"]:
            seen["whole"] += 1
        else:
            problems.append("%s: the added value reads %s" % (name, now))
    for problem in problems[:30]:
        print(problem)
    print("%d files read by Wine: the added value missing in %d, without data in %d, whole in %d; %d problems"
          % (len(states), seen["missing"], seen["without data"], seen["whole"], len(problems)))
    if seen["whole"] == 0:
        print("no state held the whole addition: the check saw nothing")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
