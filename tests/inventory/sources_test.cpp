// Each source of the inventory on its own: a browser registered in exactly one place is found by it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/inventory_world.h"
#include "inventory/wide_text.h"
#include "support/registry_values.h"

namespace {

using vandrel::InstalledBrowser;
using vandrel::test::ChromeExe;
using vandrel::test::EdgeExe;
using vandrel::test::ExeDescription;
using vandrel::test::FindBrowser;
using vandrel::test::FirefoxExe;
using vandrel::test::InventoryWorld;

// Each of these paths is relative to a registry root and ends in a backslash, so a key name can be
// appended directly. The root is passed separately to Set, which lets the same path serve entries
// of the machine and of the user.
const std::string kSoftware = "Software\\";
const std::string kClients = "Software\\Clients\\StartMenuInternet\\";
const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::string kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kClasses = "Software\\Classes\\";

// Puts only the path in quotes and appends the arguments as given, so the caller supplies the
// leading space: " --uninstall" gives "C:\x\setup.exe" --uninstall, with the quotes around the
// path.
std::string quoted(const std::string& path, const char* arguments = "") {
    return "\"" + path + "\"" + arguments;
}

// One browser, the single way it is registered, and what the inventory must report about it. The
// install function runs later, on the world the test hands it, and the path it returns is the one
// looked up in the results.
struct Case {
    const char* name;
    // Lays the browser out and registers it in one place; gives its path.
    std::function<std::string(InventoryWorld&)> install;
    // Compared as a whole vector, so an additional source or another order fails the case too.
    std::vector<std::string> found_by;
    const char* family;
    // An empty text expects the inventory to name no channel, which is different from "stable".
    const char* channel;
    const char* scope;
};

std::vector<Case> cases() {
    return {
        {"start menu command, machine",
         [](InventoryWorld& w) {
             // The same ChromeExe() content yields no channel in the stored list case, so "beta"
             // has to come from the folder or the key name, not from the file.
             const std::string exe = w.Exe("Chrome Beta/chrome.exe", ChromeExe());
             w.Set(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Google Chrome Beta\\shell\\open\\command", nullptr,
                   quoted(exe));
             return exe;
         },
         {"start-menu"}, "chrome", "beta", "machine"},
        {"start menu application icon, user",
         [](InventoryWorld& w) {
             // The folder is plain "Edge", and "Dev" appears only in the name of the client key.
             // The ",0" after the path is an icon index that must be cut off before the path names
             // a file.
             const std::string exe = w.Exe("Edge/msedge.exe", EdgeExe());
             w.Set(HKEY_CURRENT_USER, kClients + "Vandrel Test Microsoft Edge Dev\\Capabilities", "ApplicationIcon",
                   exe + ",0");
             return exe;
         },
         {"start-menu"}, "edge", "dev", "user"},
        {"registered application's URL ProgId",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Brave/brave.exe", {"Brave Browser", "Brave Software, Inc.", "Brave Browser",
                                                               "brave.exe", "131.1.73.97", {131, 1, 73, 97}});
             // The browser is reached through three links: this value holds the path of a
             // Capabilities key below the same root, its URLAssociations key maps http to a
             // ProgId, and the ProgId's open command holds the executable. If one link is missing,
             // the registered application leads nowhere.
             w.Set(HKEY_CURRENT_USER, kSoftware + "RegisteredApplications", "Vandrel Test Brave",
                   "Software\\VandrelTest\\Brave\\Capabilities");
             w.Set(HKEY_CURRENT_USER, "Software\\VandrelTest\\Brave\\Capabilities\\URLAssociations", "http",
                   "VandrelTestBraveBHTML");
             w.Set(HKEY_CURRENT_USER, kClasses + "VandrelTestBraveBHTML\\shell\\open\\command", nullptr,
                   quoted(exe, " --single-argument %1"));
             return exe;
         },
         // The ProgId it names is one of the registered associations too.
         {"registered-apps", "progid"}, "brave", "", "user"},
        {"app paths, unquoted",
         [](InventoryWorld& w) {
             // The folder name contains a space and the value has no quotes, so the text has to be
             // taken as a whole path; cutting it at the first space would leave "...\Mozilla".
             const std::string exe = w.Exe("Mozilla Firefox/firefox.exe", FirefoxExe());
             w.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-firefox.exe", nullptr, exe);
             return exe;
         },
         {"app-paths"}, "firefox", "stable", "machine"},
        {"app paths, an expandable value with a variable",
         [](InventoryWorld& w) {
             // Dropping the first two characters removes "C:", so C:\x\firefox.exe is stored as
             // "%SystemDrive%\x\firefox.exe",0 with the quotes around the path. The result must
             // equal exe again, which needs the variable expanded and both the quotes and the
             // index removed. This holds as long as the sandbox lies on the system drive.
             const std::string exe = w.Exe("Expand/firefox.exe", FirefoxExe());
             // "C:\vandrel-test-..." written as "%SystemDrive%\vandrel-test-...".
             w.Set(HKEY_CURRENT_USER, kAppPaths + "vandrel-test-expand.exe", nullptr,
                   "\"%SystemDrive%" + exe.substr(2) + "\",0", REG_EXPAND_SZ);
             return exe;
         },
         {"app-paths"}, "firefox", "stable", "user"},
        {"html OpenWithProgids, the machine's class",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Nightly/firefox.exe", {"Firefox Nightly", "Mozilla Corporation", "Firefox",
                                                                   "firefox.exe", "130.0a1", {130, 0, 0, 1}});
             // The ProgId is the name of the value; its data is empty and of type REG_NONE, so a
             // reader has to list value names rather than read data. This list is in the user's
             // root while the class is in the machine's, and the expected scope follows the class.
             w.SetBytes(HKEY_CURRENT_USER, kClasses + ".htm\\OpenWithProgids", "VandrelTestFirefoxHTML-308046B0",
                        REG_NONE, "");
             w.Set(HKEY_LOCAL_MACHINE, kClasses + "VandrelTestFirefoxHTML-308046B0\\shell\\open\\command", nullptr,
                   quoted(exe, " -osint -url \"%1\""));
             return exe;
         },
         {"progid"}, "firefox", "nightly", "machine"},
        {"uninstall display icon",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Google/Chrome SxS/Application/chrome.exe", ChromeExe());
             w.Set(HKEY_CURRENT_USER, kUninstall + "Vandrel Test Google Chrome SxS", "DisplayIcon", exe + ",0");
             return exe;
         },
         {"uninstall"}, "chrome", "canary", "user"},
        {"uninstall install location",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Vivaldi/Application/vivaldi.exe",
                                           {"Vivaldi", "Vivaldi Technologies AS", "Vivaldi", "vivaldi.exe",
                                            "7.0.3495.18", {7, 0, 3495, 18}});
             // This entry gives a folder and no file name, so the inventory has to find
             // vivaldi.exe inside it by itself.
             w.Set(HKEY_LOCAL_MACHINE, kUninstall + "Vandrel Test Vivaldi", "InstallLocation",
                   w.Box().WinPath("Vivaldi/Application"));
             return exe;
         },
         {"uninstall"}, "vivaldi", "stable", "machine"},
        {"Mozilla brand key, ESR",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("ESR/firefox.exe", {"Firefox", "Mozilla Corporation", "Firefox",
                                                               "firefox.exe", "115.3.0", {115, 3, 0, 1}});
             const std::string brand = "Software\\Mozilla\\Vandrel Test Firefox";
             // The data of CurrentVersion is also the name of the subkey that holds Main, so the
             // two strings must match exactly. The file's own version text, "115.3.0", does not
             // mention ESR.
             w.Set(HKEY_LOCAL_MACHINE, brand, "CurrentVersion", "115.3.0 ESR (x64 en-US)");
             w.Set(HKEY_LOCAL_MACHINE, brand + "\\115.3.0 ESR (x64 en-US)\\Main", "PathToExe", exe);
             return exe;
         },
         {"vendor"}, "firefox", "esr", "machine"},
        {"Chromium updater's client state",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Chrome/Application/chrome.exe", ChromeExe());
             const std::string client = "Software\\Google\\Update\\ClientState\\{VANDREL-TEST-0000}";
             // The command names setup.exe in Application\131.0.6778.86\Installer, while
             // chrome.exe sits in Application, two folders further up. The case does not create
             // setup.exe, so the browser has to be derived from the text of the path.
             w.Set(HKEY_CURRENT_USER, client, "UninstallString",
                   quoted(w.Box().WinPath("Chrome/Application/131.0.6778.86/Installer/setup.exe"), " --uninstall"));
             // The "dev" inside this value is the sole hint of the channel, as neither the folder
             // nor the client key contains it.
             w.Set(HKEY_CURRENT_USER, client, "ap", "x64-dev-statsdef_1");
             return exe;
         },
         {"vendor"}, "chrome", "dev", "user"},
        {"install folder below Program Files",
         [](InventoryWorld& w) {
             // Cutting three characters turns C:\Program Files into Program Files, the form
             // relative to the drive that DriveExe is given here. The case writes nothing to the
             // registry itself, so the location has to be enough to find the browser.
             return w.DriveExe(w.ProgramFiles().substr(3) + "/Vivaldi/Application/vivaldi.exe",
                               {"Vivaldi", "Vivaldi Technologies AS", "Vivaldi", "vivaldi.exe", "7.0.3495.18",
                                {7, 0, 3495, 18}});
         },
         {"folder"}, "vivaldi", "stable", "machine"},
        {"install folder below the local application data's Programs",
         [](InventoryWorld& w) {
             return w.ExeAt(w.LocalAppData() + "\\Programs\\Opera beta\\launcher.exe",
                            {"Opera beta Internet Browser", "Opera Software", "Opera beta Internet Browser",
                             "launcher.exe", "116.0.5366.21", {116, 0, 5366, 21}});
         },
         {"folder"}, "opera", "beta", "user"},
        {"the classic discovery",
         [](InventoryWorld& w) {
             // Apart from the company, the descriptive texts are empty, so the browser must be
             // recognised with little more than the company, the file name, the numeric version
             // and the registry entry.
             const std::string exe = w.Exe("Netscape 7/Netscp.exe",
                                           {"", "Netscape Communications Corporation", "", "", "", {7, 1, 0, 0}});
             w.Set(HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape 6\\7.1 (en)\\Main", "Install Directory",
                   w.Box().WinPath("Netscape 7/"));
             return exe;
         },
         {"classic"}, "netscape", "", "machine"},
        {"the stored list",
         [](InventoryWorld& w) {
             const std::string exe = w.Exe("Portable/Chrome/chrome.exe", ChromeExe());
             // The list is stored in the user's root, yet the expected scope is "machine", so for
             // this source the root of the entry does not decide the scope.
             w.Set(HKEY_CURRENT_USER, "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths", "Path0", exe);
             return exe;
         },
         {"stored"}, "chrome", "", "machine"},
    };
}

TEST(InventorySourcesTest, EachSourceFindsWhatItRegisters) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The world is created inside the loop, so each case starts with its own and is done with
        // it before the next one registers anything.
        InventoryWorld world;
        const std::string exe = c.install(world);
        const std::vector<InstalledBrowser> browsers = world.Browsers();
        const InstalledBrowser* found = FindBrowser(browsers, exe);
        // A missing browser ends the whole test here, because the checks below go through the
        // pointer. The later mismatches are only recorded, and the loop carries on with the next
        // case.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->found_by, c.found_by);
        EXPECT_EQ(found->family, c.family);
        EXPECT_EQ(found->channel, c.channel);
        EXPECT_EQ(found->scope, c.scope);
        // Only the one browser of the case, beside what the prefix itself holds.
        for (const InstalledBrowser& other : browsers) {
            // The comparison is by address, so a second entry with the same path as the found one
            // is reported as well. Paths without "vandrel-test" belong to the system and are
            // passed over.
            if (&other != found) {
                EXPECT_EQ(other.path.find("vandrel-test"), std::string::npos) << other.path;
            }
        }
    }
}

TEST(InventorySourcesTest, TheClassicDiscoveryAndTheStoredListAreOnlyRead) {
    InventoryWorld world;
    const std::string store = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths";
    const std::string exe = world.Exe("Portable/chrome.exe", ChromeExe());
    const std::string gone = world.Box().WinPath("Gone/chrome.exe");
    // The missing file takes the first place on purpose: if the list were cleaned and stored
    // again, Path0 would vanish or the second path would move up, and the comparison below would
    // show it.
    world.Set(HKEY_CURRENT_USER, store, "Path0", gone);
    world.Set(HKEY_CURRENT_USER, store, "Path1", exe);
    ASSERT_NE(FindBrowser(world.Browsers(), exe), nullptr);
    // The classic list would drop the missing file and store again; the inventory leaves the store as it was.
    EXPECT_EQ(vandrel::test::StoredPaths(), (std::vector<std::string>{gone, exe}));
}

// Many entries naming folders in one parent: each folder there is found however the entry
// spells it, and none that is missing, or is a file, yields anything. The missing ones come
// first in the walk, so that the parent is listed before the others are checked.
TEST(InventorySourcesTest, UninstallFoldersSharingAParentAreFoundInEverySpelling) {
    InventoryWorld world;
    const std::string apps = world.Box().WinPath("Apps");
    const std::string vivaldi = world.Exe("Apps/Vivaldi/vivaldi.exe", {"Vivaldi", "Vivaldi Technologies AS", "Vivaldi",
                                                                       "vivaldi.exe", "7.0.3495.18", {7, 0, 3495, 18}});
    const std::string firefox = world.Exe("Apps/Firefox/firefox.exe", FirefoxExe());
    const std::string opera = world.Exe("Apps/Opera Long Folder/launcher.exe",
                                        {"Opera Internet Browser", "Opera Software", "Opera Internet Browser",
                                         "launcher.exe", "116.0.5366.21", {116, 0, 5366, 21}});
    // The wide call is needed because the folder name has letters beyond ASCII. The path is then
    // converted to UTF-8 for the lookups and comparisons below.
    const std::string brave = vandrel::inventory::ToUtf8(world.Box().WriteFile(
        VANDREL_WIDE("Apps/Brave \u00dcn\u00ef/brave.exe"),
        vandrel::test::MakeDescribedExe(
            {"Brave Browser", "Brave Software, Inc.", "Brave Browser", "brave.exe", "131.1.73.97", {131, 1, 73, 97}})));
    // A real browser executable stands here under a name that an entry presents as a folder. If
    // the inventory reported it, the last loop would see a path that belongs to none of the four
    // expected browsers.
    world.Exe("Apps/Plain File", ChromeExe());
    char short_path[MAX_PATH];
    const DWORD length = GetShortPathNameA(world.Box().WinPath("Apps/Opera Long Folder").c_str(), short_path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // Keeps what follows the last backslash, the folder's own 8.3 name. The assertion after it
    // makes sure this differs from the long name; otherwise the Opera entry would merely repeat
    // the normal spelling.
    const std::string opera_short = std::string(short_path, length).substr(std::string(short_path, length).rfind('\\') + 1);
    ASSERT_NE(opera_short, "Opera Long Folder");

    // Joins the parent and the given spelling without checking that the folder exists, so the same
    // helper serves the missing ones. SetWide is used because one leaf has letters beyond ASCII.
    const auto entry = [&](const std::string& name, const std::string& leaf) {
        world.SetWide(HKEY_LOCAL_MACHINE, kUninstall + "Vandrel Test " + name, "InstallLocation", apps + "\\" + leaf);
    };
    entry("Vivaldi", "VIVALDI");                  // another case
    entry("Firefox", "Firefox.");                 // a trailing dot, which a lookup drops
    entry("Opera", opera_short);                  // the 8.3 name
    entry("Brave", "BRAVE \u00dcN\u00cf");        // another case beyond ASCII
    entry("File", "Plain File");                  // a file, not a folder
    // The leading "A " sorts these keys before "Brave", the first of the others, when keys are
    // listed by name.
    for (int i = 0; i < 8; ++i) entry("A Missing " + std::to_string(i), "Missing " + std::to_string(i));

    const std::vector<InstalledBrowser> browsers = world.Browsers();
    for (const std::string& exe : {vivaldi, firefox, opera, brave}) {
        SCOPED_TRACE(exe);
        const InstalledBrowser* found = FindBrowser(browsers, exe);
        ASSERT_NE(found, nullptr);
        // The exact match shows that the uninstall entry alone led to the browser, not a search of
        // known folders or another source.
        EXPECT_EQ(found->found_by, std::vector<std::string>{"uninstall"});
    }
    for (const InstalledBrowser& other : browsers) {
        if (other.path.find("vandrel-test") == std::string::npos) continue;
        // Each remaining entry is wrapped in a list of its own so that FindBrowser applies the
        // same path comparison as above. The pointer it returns leads into a temporary and is
        // therefore tested only for null within this expression.
        EXPECT_TRUE(FindBrowser({other}, vivaldi) || FindBrowser({other}, firefox) || FindBrowser({other}, opera) ||
                    FindBrowser({other}, brave))
            << other.path;
    }
}

} // namespace
