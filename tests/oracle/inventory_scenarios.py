"""Inventory scenarios for the oracle: machines with today's browsers, loaded by Wine's own
registry editors (the 64-bit one for 64-bit installers, the 32-bit one for 32-bit
installers), on which both builds list the installed browsers.

A value with "view": "32" is written by the 32-bit editor, as a 32-bit installer writes it;
every other value by the editor of the prefix's own bitness. Hand-written cases cover the
sources, both views, per-user and machine installs, the default chain and a user name
outside ASCII; a seeded generator lays down random installs with random decoys."""
import random

from scenarios import scenario

LIST = {"call": "ListInstalledBrowsers"}

CLIENTS = "Software\\Clients\\StartMenuInternet\\"
REGISTERED = "Software\\RegisteredApplications"
APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
CLASSES = "Software\\Classes\\"
URL_ASSOCIATIONS = "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\"
SHELL_FOLDERS = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
USER_SHELL_FOLDERS = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
PF = "C:\\Program Files"
PF86 = "C:\\Program Files (x86)"
ORACLE = "C:\\Oracle"

# company, product name, file name, style; the last rows are no browsers.
PRODUCTS = [
    ("Google LLC", "Google Chrome", "chrome.exe", "chromium"),
    ("The Chromium Authors", "Chromium", "chrome.exe", "chromium"),
    ("Microsoft Corporation", "Microsoft Edge", "msedge.exe", "chromium"),
    ("Brave Software, Inc.", "Brave Browser", "brave.exe", "chromium"),
    ("Opera Software", "Opera Internet Browser", "launcher.exe", "chromium"),
    ("Vivaldi Technologies AS", "Vivaldi", "vivaldi.exe", "chromium"),
    ("YANDEX LLC", "Yandex", "browser.exe", "chromium"),
    ("Mozilla Corporation", "Firefox", "firefox.exe", "gecko"),
    ("Mozilla Corporation", "Firefox Nightly", "firefox.exe", "gecko"),
    ("Mozilla Corporation", "Firefox Developer Edition", "firefox.exe", "gecko"),
    ("Waterfox Limited", "Waterfox", "waterfox.exe", "gecko"),
    ("LibreWolf", "LibreWolf", "librewolf.exe", "gecko"),
    ("Moonchild Productions", "Pale Moon", "palemoon.exe", "gecko"),
    ("Mozilla Foundation", "SeaMonkey", "seamonkey.exe", "gecko"),
    ("Tor Project", "Tor Browser", "firefox.exe", "gecko"),
    ("Example Browsers Ltd.", "Example Browser", "example.exe", "chromium"),
    ("Google LLC", "Google Update", "GoogleUpdate.exe", "chromium"),
    ("Microsoft Corporation", "Microsoft Edge WebView2", "msedgewebview2.exe", "chromium"),
    ("Don HO don.h@free.fr", "Notepad++", "notepad++.exe", "chromium"),
]
CHROMIUM_VERSIONS = ["131.0.6778.86", "133.0.6892.0", "7.0.3495.27", "114.0.5282.102", "1.3.36.372"]
GECKO_VERSIONS = ["128.0.3", "134.0b10", "135.0a1", "115.18.0esr", "33.5.0", "2.53.19", "14.0.3"]


def sz(root, key, name, data, view=None, **extra):
    v = dict(root=root, key=key, name=name, type=extra.pop("type", "REG_SZ"), data=data, **extra)
    if view:
        v["view"] = view
    return v


def product_file(path, company, product, version, machine="x64", description=None, gecko=False, **extra):
    parts = [int("".join(ch for ch in part if ch.isdigit()) or 0) for part in version.split(".")[:4]]
    parts += [0] * (4 - len(parts))
    fixed = [parts[0], 0, 0, 8948] if gecko else parts
    return dict(path=path, kind="product", company=company, product=product, description=description or product,
                original=path.rsplit("\\", 1)[1], file_version=version, product_version=version, fixed=fixed,
                machine=machine, translation=[0, 0x04b0] if gecko else [0x0409, 0x04b0], **extra)


def start_menu(root, name, exe_command, url_prog_id=None, view=None, registered=True):
    key = CLIENTS + name
    out = [sz(root, key, None, name, view), sz(root, key + "\\shell\\open\\command", None, exe_command, view)]
    if url_prog_id:
        out.append(sz(root, key + "\\Capabilities\\URLAssociations", "http", url_prog_id, view))
    if registered:
        out.append(sz(root, REGISTERED, name, key + "\\Capabilities", view))
    return out


def prog_id(root, name, command):
    return [sz(root, CLASSES + name + "\\shell\\open\\command", None, command)]


def local_app_data(path):
    return [sz("HKCU", SHELL_FOLDERS, "Local AppData", path),
            sz("HKCU", USER_SHELL_FOLDERS, "Local AppData", path, type="REG_EXPAND_SZ")]


def inventory(name, files, registry, stored=()):
    return scenario(name, files, registry, stored=list(stored), calls=[LIST], setup="regedit", store_check=False)


def hand_written():
    chrome = PF + "\\Google\\Chrome\\Application\\chrome.exe"
    chrome86 = PF86 + "\\Google\\Chrome\\Application\\chrome.exe"
    yield inventory("one key name in both views, one executable each",
                    [product_file(chrome, "Google LLC", "Google Chrome", "131.0.6778.86"),
                     product_file(chrome86, "Google LLC", "Google Chrome", "109.0.5414.120", machine="x86")],
                    start_menu("HKLM", "Google Chrome", '"%s"' % chrome, view=None) +
                    start_menu("HKLM", "Google Chrome", '"%s"' % chrome86, view="32"))
    lad = "C:\\users\\\u5f20\u4f1f\\AppData\\Local"
    vivaldi = lad + "\\Vivaldi\\Application\\vivaldi.exe"
    yield inventory("per-user installs below a user name outside ASCII",
                    [product_file(vivaldi, "Vivaldi Technologies AS", "Vivaldi", "7.0.3495.27"),
                     product_file(lad + "\\Programs\\Opera\\launcher.exe", "Opera Software", "Opera Internet Browser",
                                  "114.0.5282.102")],
                    local_app_data(lad) + start_menu("HKCU", "Vivaldi.TMQETQK6ARTJHNK4EKWDEFN3NM", '"%s"' % vivaldi))
    firefox = PF + "\\Mozilla Firefox\\firefox.exe"
    edge = PF86 + "\\Microsoft\\Edge\\Application\\msedge.exe"
    files = [product_file(firefox, "Mozilla Corporation", "Firefox", "128.0.3", gecko=True),
             product_file(edge, "Microsoft Corporation", "Microsoft Edge", "131.0.2903.70")]
    registered = (prog_id("HKLM", "FirefoxURL-308046B0AF4A39CB", '"%s" -osint -url "%%1"' % firefox) +
                  prog_id("HKLM", "MSEdgeHTM", '"%s" --single-argument %%1' % edge) +
                  start_menu("HKLM", "Firefox-308046B0AF4A39CB", '"%s"' % firefox, "FirefoxURL-308046B0AF4A39CB") +
                  start_menu("HKLM", "Microsoft Edge", '"%s"' % edge, "MSEdgeHTM", view="32"))
    choice = URL_ASSOCIATIONS + "http\\"
    for label, chain in (
            ("the latest user choice over a stale one",
             [sz("HKCU", choice + "UserChoice", "ProgId", "MSEdgeHTM"),
              sz("HKCU", choice + "UserChoiceLatest\\ProgId", "ProgId", "FirefoxURL-308046B0AF4A39CB")]),
            ("the user choice spelled ProgID", [sz("HKCU", choice + "UserChoice", "ProgID", "MSEdgeHTM")]),
            ("the per-user StartMenuInternet default", [sz("HKCU", CLIENTS.rstrip("\\"), None, "Microsoft Edge")]),
            ("the http command of the classes root",
             [sz("HKLM", CLASSES + "http\\shell\\open\\command", None, '"%s" -osint -url "%%1"' % firefox)]),
            ("a user choice naming a missing ProgId",
             [sz("HKCU", choice + "UserChoice", "ProgId", "NoSuchProgId")])):
        yield inventory("default: " + label, files, registered + chain)
    yield inventory("the 64-bit view's uninstall and vendor keys",
                    [product_file(firefox, "Mozilla Corporation", "Firefox", "115.18.0esr", gecko=True)],
                    [sz("HKLM", UNINSTALL + "Mozilla Firefox 115.18.0 ESR (x64 en-US)", "DisplayIcon", firefox + ",0"),
                     sz("HKLM", "Software\\Mozilla\\Mozilla Firefox", "CurrentVersion", "115.18.0esr (x64 en-US)"),
                     sz("HKLM", "Software\\Mozilla\\Mozilla Firefox\\115.18.0esr (x64 en-US)\\Main", "PathToExe",
                        firefox)])
    apps = ORACLE + "\\Apps"
    yield inventory("uninstall folders sharing one parent, each spelled otherwise",
                    [product_file(apps + "\\Vivaldi\\vivaldi.exe", "Vivaldi Technologies AS", "Vivaldi", "7.0.3495.27"),
                     product_file(apps + "\\Firefox\\firefox.exe", "Mozilla Corporation", "Firefox", "128.0.3",
                                  gecko=True),
                     product_file(apps + "\\Brave \u00dcn\u00ef\\brave.exe", "Brave Software, Inc.", "Brave Browser",
                                  "131.0.6778.86"),
                     product_file(apps + "\\Plain File", "Google LLC", "Google Chrome", "131.0.6778.86")],
                    [sz("HKLM", UNINSTALL + "Oracle " + name, "InstallLocation", apps + "\\" + leaf)
                     for name, leaf in [("Vivaldi", "VIVALDI"), ("Firefox", "Firefox."), ("Brave", "BRAVE \u00dcN\u00cf"),
                                        ("File", "Plain File")] + [("Missing %d" % i, "Missing %d" % i) for i in range(8)]])


class Generator:
    """A machine with a few random installs: each a product in a standard or custom folder,
    for the machine (written by a 64-bit or a 32-bit installer) or the user, registered in
    a random subset of the sources, some with the file gone, typed wrongly or garbled."""

    def __init__(self, rng, index):
        self.rng = rng
        self.index = index
        self.files = []
        self.registry = []
        self.taken = set()
        self.prog_ids = []

    def folder(self, scope, product):
        r = self.rng
        if r.random() < 0.4:
            return ORACLE + "\\" + r.choice(["Apps", "Portable", "Browsers (new)", "x y", "Tools"]) + \
                "\\%s %d" % (product, self.index * 100 + len(self.files))
        if scope == "user":
            return ORACLE + "\\User\\AppData\\Local\\" + product + r.choice(["\\Application", "", "\\Programs"])
        return r.choice([PF, PF86]) + "\\" + product + r.choice(["\\Application", ""])

    def command(self, path):
        r = self.rng
        return r.choice(['"%s"' % path, path, '"%s" --single-argument %%1' % path, '"%s" -osint -url "%%1"' % path,
                         "%s,0" % path, '"%s",1' % path, "  %s  " % path, '"%s' % path,
                         path.replace(PF86, "%ProgramFiles(x86)%").replace(PF, "%ProgramFiles%")])

    def value(self, root, key, name, data, view):
        r = self.rng
        x = r.random()
        if x < 0.06:
            return dict(sz(root, key, name, "", view), type="REG_DWORD", dword=r.randint(0, 9))
        if x < 0.1:
            return dict(sz(root, key, name, "", view), type="REG_BINARY",
                        hex=(data + "\0").encode("utf-16-le").hex())
        if x < 0.13:
            return sz(root, key, name, data, view, nul=False)
        if "%" in data:
            return sz(root, key, name, data, view, type="REG_EXPAND_SZ")
        return sz(root, key, name, data, view)

    def install(self):
        r = self.rng
        company, product, file_name, style = r.choice(PRODUCTS)
        scope = "user" if r.random() < 0.35 else "machine"
        root = "HKCU" if scope == "user" else "HKLM"
        view = "32" if scope == "machine" and r.random() < 0.5 else None
        path = self.folder(scope, product) + "\\" + file_name
        if path.lower() in self.taken:
            return
        self.taken.add(path.lower())
        versions = GECKO_VERSIONS if style == "gecko" else CHROMIUM_VERSIONS
        if r.random() < 0.85:
            self.files.append(product_file(path, company, product, r.choice(versions),
                                           machine=r.choice(["x86", "x64", "x64", "arm64"]), gecko=style == "gecko"))
        name = product + r.choice(["", "", ".ORACLE%dUSER" % self.index, " Beta", "-%016X" % r.getrandbits(64)])
        sources = [s for s in ("start-menu", "registered-apps", "app-paths", "progid", "uninstall", "vendor")
                   if r.random() < 0.4]
        prog = name.replace(" ", "") + "HTML"
        if "start-menu" in sources or "registered-apps" in sources:
            key = CLIENTS + name
            self.registry.append(self.value(root, key + "\\shell\\open\\command", None, self.command(path), view))
            self.registry.append(sz(root, key + "\\Capabilities\\URLAssociations", "http", prog, view))
            if "registered-apps" in sources:
                self.registry.append(self.value(root, REGISTERED, name, key + "\\Capabilities", view))
        if "app-paths" in sources:
            self.registry.append(self.value(root, APP_PATHS + file_name, None, path, view))
        if "progid" in sources or r.random() < 0.3:
            self.registry.append(self.value(root, CLASSES + prog + "\\shell\\open\\command", None,
                                            self.command(path), None))
            self.prog_ids.append(prog)
            if r.random() < 0.5:
                self.registry.append(sz(root, CLASSES + ".html\\OpenWithProgids", prog, ""))
        if "uninstall" in sources:
            key = UNINSTALL + "%s %d" % (product, len(self.registry))
            self.registry.append(self.value(root, key, "DisplayIcon", self.command(path), view))
            self.registry.append(self.value(root, key, "InstallLocation", path.rsplit("\\", 1)[0], view))
        if "vendor" in sources and style == "gecko":
            brand = "Software\\Mozilla\\" + product
            current = "%s (x64 en-US)" % r.choice(versions)
            self.registry.append(sz(root, brand, "CurrentVersion", current, view))
            self.registry.append(self.value(root, brand + "\\" + current + "\\Main", "PathToExe", path, view))

    def build(self):
        r = self.rng
        registry = local_app_data(ORACLE + "\\User\\AppData\\Local")
        for _ in range(r.randint(4, 12)):
            self.install()
        if self.prog_ids and r.random() < 0.7:
            scheme = URL_ASSOCIATIONS + "http\\" + r.choice(["UserChoice", "UserChoiceLatest\\ProgId"])
            self.registry.append(sz("HKCU", scheme, "ProgId", r.choice(self.prog_ids + ["Missing"])))
        stored = [f["path"] for f in self.files if r.random() < 0.15]
        # A long garbled command line among the keys.
        if r.random() < 0.3:
            self.registry.append(sz("HKCU", CLIENTS + "Long\\shell\\open\\command", None, '"' + "x\\" * 5000))
        r.shuffle(self.registry)
        return inventory("random inventory %d" % self.index, self.files, registry + self.registry, stored)


def generated(seed, count):
    rng = random.Random(seed)
    for index in range(count):
        yield Generator(random.Random(rng.getrandbits(64)), index).build()
