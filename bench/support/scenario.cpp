// The realistic prefix's content, the same for both builds.
#include "support/scenario.h"

#include <cstdio>

#include "support/pe_writer.h"

namespace vandrel::bench {
namespace {

// Composes the whole scenario in memory as two lists, files and registry values, and touches
// neither disk nor registry; LoadScenario does that. Small helpers format numbered names and
// append values. Everything follows from loop counters and constants, so the same pad_keys gives
// the same scenario each time. The values of a key are added one after another, which lets the
// registry loader keep one key open for the whole run of them.
constexpr const char kNetscape[] = "Netscape Communications Corporation";
constexpr const char kMicrosoft[] = "Microsoft Corporation";
constexpr const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char kStoredKey[] = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths";

// The format must take exactly one int; text beyond 127 characters would be cut by snprintf.
std::string numbered(const char* format, int number) {
    char text[128];
    std::snprintf(text, sizeof(text), format, number);
    return text;
}

void add(Scenario& scenario, Root root, const std::string& key, const std::string& name, const std::string& text) {
    scenario.values.push_back({root, key, name, false, text});
}

// The flag, not the empty name, marks the default value; both loaders test is_default and then
// ignore the name.
void add_default(Scenario& scenario, Root root, const std::string& key, const std::string& text) {
    scenario.values.push_back({root, key, "", true, text});
}

} // namespace

Scenario RealisticScenario(int pad_keys) {
    Scenario s;
    using vandrel::test::MakeBrowserExe;
    // The sample's browsers and discovery entries.
    s.files.push_back({"C:\\Program Files\\Netscape\\Netscape\\Netscp.exe", MakeBrowserExe(kNetscape, 7, 1)});
    s.files.push_back({"C:\\Program Files\\Netscape\\Communicator\\Program\\netscape.exe", MakeBrowserExe(kNetscape, 4, 79)});
    s.files.push_back({"C:\\Program Files\\Netscape\\Netscape 6\\netscp6.exe", MakeBrowserExe(kNetscape, 6, 2)});
    // No value added below names this Navigator folder; only the files themselves, with the log
    // beside the Program folder, point to it.
    s.files.push_back({"C:\\Program Files\\Navigator\\Program\\netscape.exe", MakeBrowserExe(kNetscape, 3, 4)});
    s.files.push_back({"C:\\Program Files\\Web Browser\\msie6.exe", MakeBrowserExe(kMicrosoft, 6, 0)});
    // Neither a Netscape nor a Microsoft company name: this is the non-browser that the stored
    // Path2 names.
    s.files.push_back({"C:\\Program Files\\Viewer\\viewer.exe", MakeBrowserExe("Example Tools Ltd.", 2, 1)});
    s.files.push_back({"C:\\Program Files\\Navigator\\nsuninst.log", "uninstall log\r\n"});
    add_default(s, Root::ClassesRoot, "NetscapeMarkup\\shell\\open\\command",
                "\"C:\\Program Files\\Netscape\\Netscape\\Netscp.exe\" -url \"%1\"");
    // This directory has no closing backslash and its executable lies in a Program folder below
    // it; the Netscape 6 entry has the backslash and its executable directly inside, so both forms
    // occur.
    add(s, Root::LocalMachine, "Software\\Netscape\\Netscape Navigator\\4.79 (en)\\Main", "Install Directory",
        "C:\\Program Files\\Netscape\\Communicator");
    add(s, Root::LocalMachine, "Software\\Netscape\\Netscape 6\\6.2 (en)\\Main", "Install Directory",
        "C:\\Program Files\\Netscape\\Netscape 6\\");
    add_default(s, Root::ClassesRoot, "htmlfile\\shell\\open\\command",
                "\"C:\\Program Files\\Web Browser\\msie6.exe\" -nohome");

    // 2,000 uninstall entries; every hundredth is a Netscape install found through its "-f" log.
    int netscape = 0;
    for (int i = 0; i < 2000; ++i) {
        // True for 50, 150 and so on up to 1950, which gives the 20 installs, numbered 01 to 20.
        if (i % 100 == 50) {
            ++netscape;
            const std::string folder = numbered("C:\\Program Files\\Netscape Suite %02d", netscape);
            const std::string key = kUninstall + numbered("Netscape Navigator Suite %02d", netscape);
            s.files.push_back({folder + "\\nsuninst.log", "uninstall log\r\n"});
            // The minor version follows the counter, from 4.51 for the first suite to 4.70 for the
            // last.
            s.files.push_back({folder + "\\Program\\netscape.exe",
                               MakeBrowserExe(kNetscape, 4, static_cast<std::uint16_t>(50 + netscape))});
            add(s, Root::LocalMachine, key, "DisplayName", numbered("Netscape Navigator Suite %02d", netscape));
            // The quote opens directly after -f with no space, and the folder inside it contains
            // spaces, so a reader of this command has to honour the quotes.
            add(s, Root::LocalMachine, key, "UninstallString",
                "C:\\WINDOWS\\nsuninst.exe -f\"" + folder + "\\nsuninst.log\"");
            continue;
        }
        // These entries exist in the registry alone: no file is made for their install folders or
        // uninstallers.
        const std::string name = numbered("Example Application %04d", i);
        const std::string key = kUninstall + numbered("{6F1B%04d-2C4E-4A8B-9D11-0BEEF0C0FFEE}", i);
        add(s, Root::LocalMachine, key, "DisplayName", name);
        // Remainders vary the text: entry 20 gets version 4.0.1 and vendor 020, entry 220 gets
        // 17.0.1 and vendor 009.
        add(s, Root::LocalMachine, key, "DisplayVersion", numbered("%d.0.1", i % 17 + 1));
        add(s, Root::LocalMachine, key, "Publisher", numbered("Example Software Vendor %03d", i % 211));
        add(s, Root::LocalMachine, key, "InstallLocation", "C:\\Program Files\\" + name);
        add(s, Root::LocalMachine, key, "UninstallString", "\"C:\\Program Files\\" + name + "\\uninstall.exe\" /S");
    }

    // Padding of the machine hive: keys of two short values, about 170 bytes a key in the file,
    // near the 185 of a booted hive.
    for (int i = 0; i < pad_keys; ++i) {
        // A hundred items share a group: item 12345 becomes "Group 123\Item 12345".
        const std::string key = numbered("Software\\Vandrel Bench Padding\\Group %03d", i / 100) +
                                numbered("\\Item %05d", i);
        add(s, Root::LocalMachine, key, "Kind", "padding");
        add(s, Root::LocalMachine, key, "Location", numbered("C:\\Program Files\\Padding\\Item %05d", i));
    }

    // About 1 MB of the current user's settings: 100 keys of 45 values of 200 characters.
    const std::string filler(200, 'v');
    // 100 x 45 x 200 is 900,000 characters of text; names and quoting come on top.
    for (int k = 0; k < 100; ++k) {
        const std::string key = numbered("Software\\Vandrel Bench Settings\\Group %03d", k);
        for (int v = 0; v < 45; ++v) add(s, Root::CurrentUser, key, numbered("Setting %02d", v), filler);
    }

    // The stored list of an earlier run: one browser, one removed since, one non-browser.
    add(s, Root::CurrentUser, kStoredKey, "Path0", "C:\\Program Files\\Web Browser\\msie6.exe");
    // No file is made at this path, which is what makes the entry a removed browser.
    add(s, Root::CurrentUser, kStoredKey, "Path1", "C:\\Program Files\\Old Browser\\oldbrowser.exe");
    add(s, Root::CurrentUser, kStoredKey, "Path2", "C:\\Program Files\\Viewer\\viewer.exe");
    return s;
}

} // namespace vandrel::bench
