"""Scenarios for the oracle: hand-written ones that mirror the cases of the list,
intake, store and identification tests, and a seeded generator of random ones.

A scenario is a JSON object that scenario_player plays on either build: files,
registry values, a stored list, a caller's list and calls. Short names are
written as <<short:PATH>> or <<lshort:PATH>> (see scenario.h)."""
import random

ROOT = "C:\\Oracle"
MARKUP = "NetscapeMarkup\\shell\\open\\command"
HTML = "htmlfile\\shell\\open\\command"
NAVIGATOR = "Software\\Netscape\\Netscape Navigator\\"
NETSCAPE6 = "Software\\Netscape\\Netscape 6\\"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
NETSCAPE_CO = "Netscape Communications Corporation"
MICROSOFT_CO = "Microsoft Corporation"


def p(relative):
    return ROOT + "\\" + relative


def browser(relative, company, major, minor, **extra):
    return dict(path=p(relative), kind="browser", company=company, version=[major, minor], **extra)


def ns(relative, major=7, minor=1):
    return browser(relative, NETSCAPE_CO, major, minor)


def ms(relative, major=6, minor=0):
    return browser(relative, MICROSOFT_CO, major, minor)


def noversion(relative):
    return dict(path=p(relative), kind="noversion")


def plain(relative, text="text"):
    return dict(path=p(relative), kind="plain", text=text)


def value(root, key, name, data, type="REG_SZ", **extra):
    return dict(root=root, key=key, name=name, type=type, data=data, **extra)


def command(key, text):
    return value("HKCR", key, None, text)


def install(probe_key, version, directory):
    return value("HKLM", probe_key + version + "\\Main", "Install Directory", directory)


def uninstall(name, text):
    return value("HKLM", UNINSTALL + name, "UninstallString", text)


BROWSER_PATHS = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths"


def stored_raw(number, data, type="REG_SZ", **extra):
    return value("HKCU", BROWSER_PATHS, "Path%d" % number, data, type, **extra)


GET = {"call": "GetBrowserPathList"}
SAVE = {"call": "SaveBrowserPathList"}


def offer(text):
    return {"call": "UpdateList", "text": text}


def identify(path):
    return {"call": "GetBrowserVersion", "path": path}


def scenario(name, files=(), registry=(), stored=(), caller=(), calls=(GET,), **extra):
    return dict(name=name, files=list(files), registry=list(registry), stored=list(stored), list=list(caller),
                calls=list(calls), **extra)


def quoted(path, args=""):
    return '"%s"%s' % (path, (" " + args) if args else "")


# Hand-written cases -----------------------------------------------------------------------

def retrieval_cases():
    a, b, c = p("Netscape\\Program\\Netscape.exe"), p("Web Explorer\\msweb.exe"), p("Other Netscape\\netscp6.exe")
    yield scenario("nothing anywhere", calls=[GET, GET])
    yield scenario("worked example over three calls",
                   [ns("Netscape\\Program\\Netscape.exe", 4, 79), ms("Web Explorer\\msweb.exe"),
                    ns("Other Netscape\\netscp6.exe", 6, 2)],
                   [command(MARKUP, quoted(a, '-url "%1"')), install(NAVIGATOR, "4.79", p("Netscape")),
                    command(HTML, quoted(b, "-nohome"))], stored=[b, a, c], calls=[GET, GET, GET])
    yield scenario("caller entries stay ahead and are stored", [ms("Web\\msweb.exe", 5, 50), plain("notes.txt")],
                   [command(HTML, p("Web\\msweb.exe"))], caller=[p("notes.txt")])
    yield scenario("stored paths that no longer qualify are dropped",
                   [ns("Kept\\netscp6.exe", 6, 2), browser("Viewer\\viewer.exe", "Example", 6, 0)],
                   stored=[p("Removed\\netscp6.exe"), p("Kept\\netscp6.exe"), p("Viewer\\viewer.exe")])
    yield scenario("values behind a gap are not read", [ns("One\\netscp6.exe", 6, 2), ns("Three\\netscp6.exe", 6, 2)],
                   [stored_raw(0, p("One\\netscp6.exe")), stored_raw(2, p("Three\\netscp6.exe"))])
    yield scenario("stored command line in upper case matches the found entry",
                   [ms("Web Explorer\\MsWeb.exe", 7, 0), ns("Netscape\\Netscp.exe", 7, 0)],
                   [command(HTML, p("Web Explorer\\MsWeb.exe")), command(MARKUP, p("Netscape\\Netscp.exe"))],
                   stored=[quoted(p("Web Explorer\\MsWeb.exe").upper(), "-nohome")])
    yield scenario("command probes take the executable of the command line",
                   [ns("Netscape 7\\Netscp.exe"), ms("Web Explorer\\msweb.exe")],
                   [command(MARKUP, quoted(p("Netscape 7\\Netscp.exe"), '-url "%1"')),
                    command(HTML, quoted(p("Web Explorer\\msweb.exe"), "-nohome"))])
    yield scenario("one executable found twice is listed once", [ns("Netscape 7\\Netscp.exe")],
                   [command(MARKUP, quoted(p("Netscape 7\\Netscp.exe"), '-url "%1"')),
                    command(HTML, quoted(p("Netscape 7\\Netscp.exe"), '"%1"'))])
    yield scenario("navigator install keys in registry order",
                   [ns("Communicator\\Program\\netscape.exe", 4, 79), ns("Navigator Gold\\Program\\netscape.exe", 3, 4)],
                   [install(NAVIGATOR, "4.79 (en)", p("Communicator")), install(NAVIGATOR, "3.04 (en)", p("Navigator Gold")),
                    value("HKLM", NAVIGATOR + "2.0\\Other", "Install Directory", p("Communicator")),
                    install(NAVIGATOR, "1.0", "")])
    yield scenario("netscape 6 joins the file name without a separator",
                   [ns("Netscape 6\\Netscp.exe", 6, 2), ns("Fused 6Netscp.exe", 6, 1), ns("Missing 6\\Netscp.exe", 6, 0)],
                   [install(NETSCAPE6, "6.2 (en)", p("Netscape 6\\")), install(NETSCAPE6, "6.1 (en)", p("Fused 6")),
                    install(NETSCAPE6, "6.0 (en)", p("Missing 6"))])
    log = p("Navigator\\uninst.log")
    yield scenario("uninstall entry naming netscape offers the switch folder",
                   [ns("Navigator\\Program\\Netscape.exe", 3, 4), plain("Navigator\\uninst.log", "log")],
                   [uninstall("NETSCAPE Navigator 3", 'C:\\Windows\\nsuninst.exe -f"%s"' % log)])
    yield scenario("uninstall strings that offer nothing",
                   [ns("Navigator\\Program\\Netscape.exe", 3, 4), plain("Navigator\\uninst.log", "log")],
                   [uninstall("Other Browser", 'C:\\Windows\\nsuninst.exe -f"%s"' % log),
                    uninstall("Netscape no switch", 'C:\\Windows\\nsuninst.exe "%s"' % log),
                    uninstall("Netscape missing file", 'C:\\Windows\\nsuninst.exe -f"%s"' % p("Gone\\x.log"))])
    yield scenario("lower-case switch wins wherever it stands",
                   [ns("Right\\Program\\Netscape.exe", 4, 50), ns("Wrong\\Program\\Netscape.exe", 4, 50),
                    plain("Right\\r.log"), plain("Wrong\\w.log")],
                   [uninstall("Netscape Communicator", 'nsuninst.exe -F"%s" -f"%s"' % (p("Wrong\\w.log"), p("Right\\r.log")))])
    yield scenario("switch inside a folder name counts",
                   [ns("my-folder\\Program\\Netscape.exe", 4, 50), plain("my-folder\\x.log")],
                   [uninstall("Netscape 4", p("my-folder\\x.log"))])
    yield scenario("HKCU classes are not read through HKCR", [ns("Netscape\\Netscp.exe")],
                   [value("HKCU", "Software\\Classes\\" + MARKUP, None, p("Netscape\\Netscp.exe"))])
    yield scenario("probe values of other types read as absent", [ns("Netscape\\Netscp.exe"), ms("IE\\msie.exe")],
                   [value("HKCR", MARKUP, None, "", type="REG_DWORD", dword=7),
                    value("HKCR", HTML, None, p("IE\\msie.exe"), type="REG_EXPAND_SZ"),
                    value("HKLM", NAVIGATOR + "4.0\\Main", "Install Directory", p("Netscape"), type="REG_BINARY")])
    yield scenario("value without terminating NUL and with an inner NUL", [ms("IE\\msie.exe"), ns("NS\\Netscp.exe")],
                   [value("HKCR", HTML, None, p("IE\\msie.exe"), nul=False),
                    value("HKCR", MARKUP, None, p("NS\\Netscp.exe") + "\u0000junk")])


def intake_cases():
    browser_path = p("Program Files\\Netscape\\Netscp.exe")
    files = [ns("Program Files\\Netscape\\Netscp.exe")]
    yield scenario("empty list and an installed browser", files, calls=[offer(browser_path)])
    for label, text in [("short form", "<<short:%s>>" % browser_path), ("upper case", browser_path.upper()),
                        ("quoted with argument", quoted(browser_path, "-url x")),
                        ("lower short quoted", quoted("<<lshort:%s>>" % browser_path, "x"))]:
        yield scenario("known entry offered as " + label, files + [ms("IE\\msie.exe")],
                       caller=[p("IE\\msie.exe"), browser_path], calls=[offer(text)])
    yield scenario("matching entry already first", files, caller=[browser_path, p("x.exe")], calls=[offer(browser_path)])
    yield scenario("two entries naming one file: the nearer moves", files + [ms("IE\\msie.exe")],
                   caller=[p("IE\\msie.exe"), "<<short:%s>>" % browser_path, browser_path.lower()],
                   calls=[offer(browser_path)])
    yield scenario("missing file is refused", files, calls=[offer(p("Nowhere\\Netscp.exe"))])
    yield scenario("non-browser and old Microsoft 4 are refused",
                   [browser("Viewer\\viewer.exe", "Example", 6, 0), ms("IE4\\iexplore4.exe", 4, 40)],
                   calls=[offer(p("Viewer\\viewer.exe")), offer(p("IE4\\iexplore4.exe"))])
    yield scenario("version-less Netscp.exe refused, netscp6.exe accepted",
                   [noversion("NS7\\Netscp.exe"), noversion("NS6\\netscp6.exe")],
                   calls=[offer(p("NS7\\Netscp.exe")), offer(p("NS6\\netscp6.exe")),
                          identify(p("NS7\\Netscp.exe")), identify(p("NS6\\netscp6.exe"))])
    yield scenario("stale entry stays, new browser after it", files, caller=[p("Gone\\netscp6.exe")],
                   calls=[offer(browser_path)])
    yield scenario("empty and unreducible candidates", files,
                   calls=[offer(""), offer(browser_path + " -url x"), offer(" " + quoted(browser_path)),
                          offer('""'), offer('"' + browser_path)])
    yield scenario("unquoted path with a quoted argument", [ns("Web\\run.exe"), ns("Program Files\\Web\\run.exe")],
                   calls=[offer(p("Web\\run.exe") + ' "x"'), offer(p("Program Files\\Web\\run.exe") + ' "x"')])
    yield scenario("white space inside the quotes", files, calls=[offer('"  %s  " -x' % browser_path)])
    yield scenario("same new browser offered twice", files + [ms("IE\\msie.exe")],
                   calls=[offer(browser_path), offer(p("IE\\msie.exe")), offer(browser_path.lower())])
    dotted = [p("Program Files\\Netscape\\..\\Netscape\\Netscp.exe"), p("Program Files\\.\\Netscape\\Netscp.exe"),
              p("Program Files\\\\Netscape\\Netscp.exe"), p("Program Files/Netscape//Netscp.exe"),
              p("..\\Oracle\\Program Files\\Netscape\\Netscp.exe"),
              quoted("<<lshort:%s>>" % p("Program Files\\Netscape\\.\\Netscp.exe"), "-x")]
    for text in dotted:
        yield scenario("spelling with dots or doubled separators: " + text, files + [ms("IE\\msie.exe")],
                       calls=[offer(text), offer(text), identify(text)])
        yield scenario("known entry offered with dots or doubled separators: " + text, files + [ms("IE\\msie.exe")],
                       caller=[p("IE\\msie.exe"), browser_path], calls=[offer(text)])
    yield scenario("stored spellings with dots or doubled separators", files, stored=dotted[:4])
    yield scenario("long path comes back in its on-disk case",
                   [ns("MiXeD Case Folder\\Sub Dir\\NetScape Seven.EXE")],
                   calls=[offer(p("mixed case folder\\SUB DIR\\netscape seven.exe"))])


def store_cases():
    a, b, c = ns("A\\netscp6.exe", 6, 0), ns("B\\netscp6.exe", 6, 1), ns("C\\netscp6.exe", 6, 2)
    paths = [f["path"] for f in (a, b, c)]
    yield scenario("save three then read back", [a, b, c], caller=paths, calls=[SAVE, GET])
    yield scenario("two saved over five", [a, b, c], stored=paths + ["x", "y"], caller=paths[:2], calls=[SAVE])
    yield scenario("empty list removes the key", [a], stored=paths, calls=[SAVE, GET])
    yield scenario("eleven entries", [a], caller=["entry %d" % n for n in range(11)], calls=[SAVE, GET])
    yield scenario("stop text ends the read", [a, b, c], stored=[paths[0], "=", paths[1]], calls=[GET])
    yield scenario("text holding an equals sign is kept", [ns("x=y\\netscp6.exe", 6, 0)],
                   stored=[p("x=y\\netscp6.exe")], calls=[GET])
    yield scenario("numeric stored value ends the read", [a, b],
                   [stored_raw(0, paths[0]), stored_raw(1, "", type="REG_DWORD", dword=1), stored_raw(2, paths[1])])
    yield scenario("expandable stored value is yielded unexpanded", [a],
                   [stored_raw(0, "%SystemDrive%\\Oracle\\A\\netscp6.exe", type="REG_EXPAND_SZ"),
                    stored_raw(1, paths[0], type="REG_EXPAND_SZ")])
    yield scenario("empty stored text does not end the read", [a, b], stored=[paths[0], "", paths[1]])
    yield scenario("entry with a NUL is stored up to it", [a], caller=[paths[0] + "\u0000tail"], calls=[SAVE])
    not_ours = [value("HKCU", BROWSER_PATHS + "\\Below", "inner", "kept"), value("HKCU", BROWSER_PATHS, "Foreign", "x")]
    yield scenario("a sub key keeps the key: the shorter list still reads back as saved", [a, b, c], not_ours,
                   stored=paths, caller=[paths[2]], calls=[SAVE, GET])
    yield scenario("a sub key keeps the key: clearing leaves no stored path", [a, b, c], not_ours, stored=paths,
                   calls=[SAVE, GET])
    yield scenario("saving the stored list again", [a, b, c], stored=paths, caller=paths, calls=[SAVE, SAVE, GET])
    yield scenario("save of caller spellings", [a], caller=["<<short:%s>>" % paths[0], paths[0].upper(), "plain text"],
                   calls=[SAVE, GET])


def identification_cases():
    versions = [(NETSCAPE_CO, 4, 79), (NETSCAPE_CO, 4, 8), (NETSCAPE_CO, 4, 50), (NETSCAPE_CO, 4, 49),
                (NETSCAPE_CO, 5, 0), (NETSCAPE_CO, 6, 2), (NETSCAPE_CO, 7, 0), (NETSCAPE_CO, 3, 4), (NETSCAPE_CO, 2, 2),
                (MICROSOFT_CO, 4, 72), (MICROSOFT_CO, 4, 70), (MICROSOFT_CO, 4, 40), (MICROSOFT_CO, 5, 50),
                (MICROSOFT_CO, 6, 0), (MICROSOFT_CO, 7, 0), (MICROSOFT_CO, 8, 0), (MICROSOFT_CO, 3, 0),
                ("MICROSOFT and NETSCAPE", 4, 72), ("Example Ltd", 6, 0), ("", 6, 0)]
    files = [browser("V\\b%02d.exe" % n, company, major, minor) for n, (company, major, minor) in enumerate(versions)]
    files += [
        browser("V\\other-translation.exe", MICROSOFT_CO, 6, 0, translations=[[0x0407, 0x04e4], [0x0409, 0x04b0]],
                tables=[[0x0409, 0x04b0]]),
        browser("V\\second-table.exe", MICROSOFT_CO, 6, 0, translations=[[0x0409, 0x04e4]],
                tables=[[0x0407, 0x04b0], [0x0409, 0x04e4]]),
        browser("V\\no-translation.exe", MICROSOFT_CO, 6, 0, translations=[], tables=[[0x0409, 0x04b0]]),
        browser("V\\no-company.exe", None, 6, 0),
        browser("V\\pe32plus.exe", NETSCAPE_CO, 7, 2, pe32_plus=True),
        noversion("V\\Netscp.exe"), noversion("V\\netscp6.exe"), plain("V\\netscp6.exe.txt", "MZ"),
        plain("V\\empty.exe", ""), dict(path=p("V\\folder.exe"), kind="dir"),
    ]
    for f in files:
        if f.get("company") is None:
            f.pop("company", None)
    calls = [identify(f["path"]) for f in files]
    calls += [identify(p("V\\missing.exe")), identify(p("v\\NETSCP6.EXE")), identify("<<lshort:%s>>" % p("V\\b05.exe")),
              identify(p("Netscp.exe dir\\x.exe")), identify("")]
    yield scenario("classification table", files, calls=calls)


def hand_written():
    for group in (retrieval_cases, intake_cases, store_cases, identification_cases):
        yield from group()


# The 32-bit view: registry loaded by the 64-bit registry editor of a win64 prefix -------------

def view_cases():
    """Keys under Software\\Wow6432Node are what a 32-bit program sees in a win64 prefix;
    keys under Software\\Netscape there are 64-bit only and must not be found."""
    files = [ns("NS32\\Program\\Netscape.exe", 4, 79), ns("NS64\\Program\\Netscape.exe", 4, 80),
             ns("N6 32\\Netscp.exe", 6, 2), ns("N6 64\\Netscp.exe", 6, 1),
             ns("Un32\\Program\\Netscape.exe", 3, 4), plain("Un32\\u.log"),
             ns("Un64\\Program\\Netscape.exe", 3, 1), plain("Un64\\u.log"),
             ns("Markup\\Netscp.exe", 7, 1), ms("Html\\msie.exe", 6, 0)]
    wow = "Software\\Wow6432Node\\"
    registry = [
        value("HKLM", wow + "Netscape\\Netscape Navigator\\4.79\\Main", "Install Directory", p("NS32")),
        value("HKLM", "Software\\Netscape\\Netscape Navigator\\4.80\\Main", "Install Directory", p("NS64")),
        value("HKLM", wow + "Netscape\\Netscape 6\\6.2\\Main", "Install Directory", p("N6 32\\")),
        value("HKLM", "Software\\Netscape\\Netscape 6\\6.1\\Main", "Install Directory", p("N6 64\\")),
        value("HKLM", wow + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Netscape 32", "UninstallString",
              'x.exe -f"%s"' % p("Un32\\u.log")),
        value("HKLM", UNINSTALL + "Netscape 64", "UninstallString", 'x.exe -f"%s"' % p("Un64\\u.log")),
        value("HKLM", "Software\\Classes\\" + MARKUP, None, quoted(p("Markup\\Netscp.exe"), '"%1"')),
        value("HKLM", "Software\\Classes\\" + HTML, None, quoted(p("Html\\msie.exe"), '"%1"')),
    ]
    yield scenario("32-bit view of a prefix's machine keys", files, registry, stored=[p("Html\\msie.exe")],
                   calls=[GET, GET], setup="regedit")
    yield scenario("only 64-bit keys: a 32-bit program finds none", files, registry[1::2], calls=[GET],
                   setup="regedit")
    yield scenario("store written and read across the builds", files[:1], [registry[0]],
                   stored=[p("NS32\\Program\\Netscape.exe"), p("gone.exe"), "=", "after"], calls=[GET],
                   setup="regedit")


# Randomised scenarios ---------------------------------------------------------------------

FOLDER_WORDS = ["Netscape", "Program Files", "Communicator", "Navigator Gold", "web browser", "My Browsers", "a b",
                "x-f older", "Tools", "Mozilla Suite", "NS", "ie", "Browsers (old)", "Suite-F", "Long Folder Name Here",
                "dot.dir", "UPPER", "two  spaces"]
EXE_WORDS = ["netscape.exe", "Netscape.exe", "NETSCAPE.EXE", "Netscp.exe", "netscp6.exe", "msie.exe", "IExplore 6.exe",
             "web browser.exe", "navigator.exe", "run.exe"]


class Generator:
    """One random scenario: a few installs, probe keys that point at them (or beside
    them), a stored list and a caller's list with stale and duplicate entries, and calls."""

    def __init__(self, rng, index):
        self.rng = rng
        self.index = index
        self.files = []
        self.taken = set()
        self.registry = []
        self.paths = []      # every executable path written
        self.folders = []    # folders holding an install

    def folder(self):
        r = self.rng
        parts = [r.choice(FOLDER_WORDS) for _ in range(r.randint(1, 3))]
        return p("\\".join(parts) + ("" if r.random() < 0.7 else " %d" % r.randint(1, 9)))

    def add_file(self, path, make):
        key = path.lower()
        # Folders and files differ in more than case: Wine would make them one.
        if key in self.taken or any(t.startswith(key + "\\") or key.startswith(t + "\\") for t in self.taken):
            return None
        self.taken.add(key)
        for n in range(len(path)):
            if path[n] == "\\":
                self.taken.add(path[:n].lower())
        self.taken.discard("c:")
        entry = make(path)
        self.files.append(entry)
        return path

    def exe(self, path):
        r = self.rng
        choice = r.random()
        def make(path):
            if choice < 0.45:
                return dict(path=path, kind="browser", company=NETSCAPE_CO if r.random() < 0.6 else "NETSCAPE",
                            version=[r.choice([2, 3, 4, 4, 6, 7, 5, 8]), r.choice([0, 8, 49, 50, 79])])
            if choice < 0.75:
                return dict(path=path, kind="browser", company=r.choice([MICROSOFT_CO, "microsoft"]),
                            version=[r.choice([4, 4, 5, 6, 7, 8, 3]), r.choice([0, 40, 69, 70, 71, 72])])
            if choice < 0.85:
                return dict(path=path, kind="noversion")
            if choice < 0.92:
                return dict(path=path, kind="browser", company="Example Software", version=[6, 0])
            return dict(path=path, kind="plain", text="MZ not really")
        return self.add_file(path, make)

    def respell(self, path):
        """The same file in another spelling: case changed, or short form, or as it is."""
        r = self.rng
        x = r.random()
        if x < 0.15:
            return path.upper()
        if x < 0.3:
            return path.lower()
        if x < 0.45:
            return "<<short:%s>>" % path
        if x < 0.5:
            return "<<lshort:%s>>" % path
        return path

    def command_line(self, path):
        r = self.rng
        spelled = self.respell(path)
        x = r.random()
        if x < 0.4:
            return quoted(spelled, r.choice(['-url "%1"', '"%1"', "-nohome", ""]))
        if x < 0.6:
            return spelled
        if x < 0.7:
            return spelled + " -url %1"                    # unquoted with arguments: not reducible
        if x < 0.8:
            return '"  %s  "' % spelled
        if x < 0.85:
            return '"' + spelled                           # no closing quote
        if x < 0.9:
            return " " + quoted(spelled)                   # leading space
        return spelled + ' "%1"'                           # unquoted, quoted argument

    def install_probe(self, probe_key, suffix_dir, file_name, separator):
        r = self.rng
        folder = self.folder()
        target = folder + separator + file_name if suffix_dir is None else folder + suffix_dir + file_name
        if self.exe(target) is None:
            return
        self.paths.append(target)
        directory = folder + ("\\" if separator == "\\" and suffix_dir is None else "")
        if r.random() < 0.25:
            directory = self.respell(folder)
        version = r.choice(["4.79 (en)", "3.04", "6.2 (de)", "Version %d" % r.randint(1, 99), "a", "B"])
        main = r.choice(["\\Main", "\\Main", "\\Main", "\\main", "\\Other"])
        self.registry.append(value("HKLM", probe_key + version + main, "Install Directory",
                                   directory if r.random() < 0.9 else ""))

    def uninstall_probe(self):
        r = self.rng
        folder = self.folder()
        target = folder + "\\Program\\" + r.choice(["Netscape.exe", "netscape.exe", "NETSCAPE.EXE"])
        if self.exe(target) is None:
            return
        self.paths.append(target)
        log = folder + "\\" + r.choice(["uninst.log", "Uninstall Log.txt", "u"])
        self.add_file(log, lambda path: dict(path=path, kind="plain", text="log"))
        name = r.choice(["Netscape Navigator", "NETSCAPE 4", "netscape6", "My NetScape", "Navigator", "Other Browser"])
        name += " %d" % r.randint(0, 99)
        log_text = self.respell(log)
        switch = r.choice(["-f", "-F", "-f", "-F", ""])
        quoted_log = r.random() < 0.7
        rest = ('"%s"' % log_text) if quoted_log else log_text
        text = "C:\\Windows\\nsuninst.exe %s%s" % (switch, rest)
        if r.random() < 0.15:
            text = "C:\\x-Fold\\nsuninst.exe -f" + rest        # "-F" early, "-f" later
        if r.random() < 0.1:
            text = "   " + text + "   "
        self.registry.append(uninstall(name, text))

    def command_probe(self, key, root="HKCR"):
        r = self.rng
        if self.paths and r.random() < 0.4:
            target = r.choice(self.paths)
        else:
            target = self.folder() + "\\" + r.choice(EXE_WORDS)
            if self.exe(target) is None:
                return
            self.paths.append(target)
        if root == "HKCU":
            self.registry.append(value("HKCU", "Software\\Classes\\" + key, None, self.command_line(target)))
        else:
            self.registry.append(command(key, self.command_line(target)))

    def entry(self):
        r = self.rng
        x = r.random()
        if self.paths and x < 0.6:
            return self.respell(r.choice(self.paths)) if r.random() < 0.5 else self.command_line(r.choice(self.paths))
        if x < 0.75:
            return self.folder() + "\\gone.exe"                      # stale
        if x < 0.8:
            return ""
        if x < 0.85:
            return "="
        return p(r.choice(["notes.txt", "a b.exe", "Tools"]))

    def build(self):
        r = self.rng
        if r.random() < 0.6:
            self.command_probe(MARKUP)
        for _ in range(r.choice([0, 0, 1, 2, 3])):
            self.install_probe(NAVIGATOR, "\\Program\\", r.choice(["Netscape.exe", "netscape.exe"]), None)
        for _ in range(r.choice([0, 0, 1, 2])):
            self.install_probe(NETSCAPE6, None, r.choice(["Netscp.exe", "netscp.exe"]), r.choice(["\\", ""]))
        for _ in range(r.choice([0, 0, 1, 2, 3])):
            self.uninstall_probe()
        if r.random() < 0.6:
            self.command_probe(HTML)
        if r.random() < 0.1:
            self.command_probe(MARKUP, root="HKCU")
        stored = [self.entry() for _ in range(r.choice([0, 0, 1, 2, 4, 7]))]
        caller = [self.entry() for _ in range(r.choice([0, 0, 0, 1, 3]))]
        calls = []
        for _ in range(r.randint(1, 5)):
            x = r.random()
            if x < 0.45 or not calls:
                calls.append(GET)
            elif x < 0.7:
                calls.append(offer(self.entry()))
            elif x < 0.8:
                calls.append(SAVE)
            else:
                target = r.choice(self.paths) if self.paths else p("none.exe")
                calls.append(identify(self.respell(target)))
        r.shuffle(self.registry)
        return scenario("random %d" % self.index, self.files, self.registry, stored, caller, calls)


def generated(seed, count):
    rng = random.Random(seed)
    for index in range(count):
        yield Generator(random.Random(rng.getrandbits(64)), index).build()
