// The records: one per file with its sources merged, the fields from the file, decoys and broken values left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "inventory/wide_text.h"
#include "support/inventory_world.h"
#include "support/path_text.h"
#include "support/registry_values.h"

namespace {

using vandrel::InstalledBrowser;
using vandrel::test::ChromeExe;
using vandrel::test::ExeDescription;
using vandrel::test::FindBrowser;
using vandrel::test::FirefoxExe;
using vandrel::test::InventoryWorld;

// Checks the browser list end to end: the tests lay out made-up executables and registry values in
// an InventoryWorld, ask world.Browsers() for the list, and compare its records with what they
// wrote. All writes have to come before that call, since the returned vector is a copy that later
// writes don't reach. FindBrowser looks a record up by path and points into that vector, so the
// vector must stay alive as long as the pointer is used. Checks over the whole list keep only
// paths containing "vandrel-test", because the prefix may hold browsers of its own.
const std::string kClients = "Software\\Clients\\StartMenuInternet\\";
const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
const std::string kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Takes its argument by value, so the caller's path stays as written for later comparisons. The
// cast to unsigned char is needed because std::toupper is undefined for negative values, which
// bytes above 0x7F are where char is signed.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(ListInstalledBrowsersTest, OneRecordPerFileWithItsSourcesMerged) {
    InventoryWorld world;
    const std::string exe = world.Exe("Google/Chrome/Application/chrome.exe", ChromeExe());
    // The three sources spell one file differently: here in capitals, quoted and with arguments,
    // then as a short path, then exactly as it was laid out. They can only merge if the file's
    // identity, not its text, is compared.
    world.Set(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Google Chrome\\shell\\open\\command", nullptr,
              "\"" + upper(exe) + "\" --single-argument %1");
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-chrome.exe", nullptr, vandrel::test::SystemShortPath(exe));
    world.Set(HKEY_CURRENT_USER, "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths", "Path0", exe);

    const std::vector<InstalledBrowser> browsers = world.Browsers();
    int records = 0;
    // The comparison adds 0 or 1, so the sum counts records and not occurrences within a path.
    for (const InstalledBrowser& browser : browsers) records += browser.path.find("vandrel-test") != std::string::npos;
    EXPECT_EQ(records, 1);
    const InstalledBrowser* chrome = FindBrowser(browsers, exe);
    // ASSERT leaves the test here, because the checks below dereference the pointer.
    ASSERT_NE(chrome, nullptr);
    // The long path, whichever spelling a source used.
    EXPECT_EQ(chrome->path, exe);
    // One entry per source, in the inventory's fixed source order. The stored list sits in the
    // user's hive, yet the scope expected below is "machine", as the two machine registrations
    // decide it.
    EXPECT_EQ(chrome->found_by, (std::vector<std::string>{"start-menu", "app-paths", "stored"}));
    EXPECT_EQ(chrome->family, "chrome");
    EXPECT_EQ(chrome->name, "Google Chrome");
    EXPECT_EQ(chrome->version, "131.0.6778.86");
    EXPECT_EQ(chrome->channel, "stable");
    EXPECT_EQ(chrome->arch, "x64");
    EXPECT_EQ(chrome->scope, "machine");
    EXPECT_EQ(chrome->classic, BROWSER_UNKNOWN);
}

TEST(ListInstalledBrowsersTest, FieldsComeFromTheFile) {
    struct Case {
        const char* name;
        ExeDescription file;
        const char* version;
        const char* arch;
        const char* family;
        BROWSER classic;
    };
    // The string and the numbers differ on purpose. The expected "11.00.19041.1" is the string up
    // to its first space; the numeric version would have given "11.0.19041.1".
    ExeDescription ie{"Internet Explorer", "Microsoft Corporation", "Internet Explorer", "IEXPLORE.EXE",
               "11.00.19041.1 (WinBuild.160101.0800)", {11, 0, 19041, 1}};
    // Only the company and the numeric version are filled in, so family "ie", version
    // "6.0.2900.2180" and BROWSER_MS_6 have to follow from these two.
    ExeDescription ie6{"", "Microsoft Corporation", "", "", "", {6, 0, 2900, 2180}};
    // With an empty version string the four numbers are joined by dots, giving "128.0.0.9071".
    ExeDescription no_string{"Firefox", "Mozilla Corporation", "", "", "", {128, 0, 0, 9071}};
    ExeDescription arm = FirefoxExe();
    arm.machine = "arm64";
    ExeDescription german = ChromeExe();
    // 0x0407 is the Windows language identifier for German. The expected version and family are
    // those of the unchanged Chrome executable, so reading the strings must not depend on one
    // fixed language.
    german.language = 0x0407;
    const std::vector<Case> cases = {
        {"a version string's leading word", ie, "11.00.19041.1", "x86", "ie", BROWSER_UNKNOWN},
        {"the fixed product version when no string", no_string, "128.0.0.9071", "x86", "firefox", BROWSER_UNKNOWN},
        {"a classic Microsoft browser", ie6, "6.0.2900.2180", "x86", "ie", BROWSER_MS_6},
        {"an arm64 build", arm, "128.0.3", "arm64", "firefox", BROWSER_UNKNOWN},
        {"a string table of another language", german, "131.0.6778.86", "x64", "chrome", BROWSER_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row uses the same file path and the same App Paths key, so each gets a world of
        // its own, which ends with the iteration.
        InventoryWorld world;
        const std::string exe = world.Exe("Browser/browser.exe", c.file);
        world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-browser.exe", nullptr, exe);
        const std::vector<InstalledBrowser> browsers = world.Browsers();
        const InstalledBrowser* found = FindBrowser(browsers, exe);
        // A missing record ends the whole test, so the rows after it are not run.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->version, c.version);
        EXPECT_EQ(found->arch, c.arch);
        EXPECT_EQ(found->family, c.family);
        EXPECT_EQ(found->classic, c.classic);
    }
}

TEST(ListInstalledBrowsersTest, DecoysAndBrokenValuesAreLeftOutAndTheRestStays) {
    InventoryWorld world;
    const std::string real = world.Exe("Real/firefox.exe", FirefoxExe());
    // A browser maker's own program that is no browser: neither the company name nor the
    // registration may be enough to list it.
    const std::string updater = world.Exe("Update/GoogleUpdate.exe",
                                          {"Google Update", "Google LLC", "Google Installer", "GoogleUpdate.exe",
                                           "1.3.36.372", {1, 3, 36, 372}});
    // Its strings contain "Microsoft Edge" and its version looks like a browser's, so a loose
    // match on the product name would let it in.
    const std::string webview = world.Exe("WebView/msedgewebview2.exe",
                                          {"Microsoft Edge WebView2 Runtime", "Microsoft Corporation",
                                           "Microsoft Edge WebView2", "msedgewebview2.exe", "131.0.2903.70",
                                           {131, 0, 2903, 70}});
    const std::string viewer = world.Exe("Viewer/viewer.exe",
                                         {"Picture Viewer", "Viewer Works", "Viewer", "viewer.exe", "2.0", {2, 0, 0, 0}});
    // Neither this file nor the next has a version resource. This one is left out although it is
    // registered as a start menu browser, the next one although it is called chrome.exe.
    const std::string unversioned = world.Box().WriteFile("Bare/bare.exe", vandrel::test::MakeExeWithoutVersion());
    const std::string named_only = world.Box().WriteFile("Named/chrome.exe", vandrel::test::MakeExeWithoutVersion());
    // A browser of no known family. Its start menu registration keeps it in the list as "other",
    // while the equally unknown viewer, registered only under App Paths, is dropped.
    const std::string other = world.Exe("Sleipnir/sleipnir.exe",
                                        {"Sleipnir", "Fenrir Inc.", "Sleipnir", "sleipnir.exe", "6.5.8", {6, 5, 8, 0}});

    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-real.exe", nullptr, real);
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-update.exe", nullptr, updater);
    world.Set(HKEY_LOCAL_MACHINE, kUninstall + "Vandrel Test WebView2", "DisplayIcon", webview + ",0");
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-viewer.exe", nullptr, viewer);
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-named.exe", nullptr, named_only);
    world.Set(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Bare\\shell\\open\\command", nullptr, unversioned);
    world.Set(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Sleipnir\\shell\\open\\command", nullptr, other);
    // The path is well formed, but no file is ever written there.
    world.Set(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Gone\\shell\\open\\command", nullptr,
              world.Box().WinPath("Gone/chrome.exe"));
    // Values of the wrong type, garbage and a line of 100 KB.
    world.SetBytes(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Dword\\shell\\open\\command", nullptr, REG_DWORD,
                   std::string("\x01\x02\x03\x04", 4));
    // The bytes are the real browser's path, only the type is wrong. Were the value read as text,
    // "start-menu" would appear in that browser's found_by, which is expected to hold "app-paths"
    // alone.
    world.SetBytes(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Binary\\shell\\open\\command", nullptr, REG_BINARY,
                   real);
    // The path is stored without a closing zero. Windows allows such REG_SZ data, so a reader has
    // to go by the size it is given and not search for the terminator.
    world.SetBytes(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-unterminated.exe", nullptr, REG_SZ, real);
    // Unescaped, the value is three quotes, three commas, three percent signs and a device path:
    // an unclosed quote, an unfinished variable and a name that is no ordinary file.
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-garbage.exe", nullptr, "\"\"\",,,%%%\\\\.\\nul");
    // The quoted path is followed by 102,400 characters of arguments, so a reader with a fixed
    // buffer would fail on it.
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-long.exe", nullptr,
              "\"" + real + "\" " + std::string(100 * 1024, 'x'));
    // A bare file name with no folder. It equals the real browser's file name, but the expected
    // list gains nothing from it.
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-relative.exe", nullptr, "firefox.exe");

    const std::vector<InstalledBrowser> browsers = world.Browsers();
    std::vector<std::string> found;
    for (const InstalledBrowser& browser : browsers) {
        if (browser.path.find("vandrel-test") != std::string::npos) found.push_back(browser.path);
    }
    // Comparing whole vectors checks the order too, and any decoy or second record for a file
    // would make the list longer.
    EXPECT_EQ(found, (std::vector<std::string>{real, other}));
    const InstalledBrowser* firefox = FindBrowser(browsers, real);
    ASSERT_NE(firefox, nullptr);
    // The unterminated value counts as written; the long line names the same file.
    EXPECT_EQ(firefox->found_by, (std::vector<std::string>{"app-paths"}));
    const InstalledBrowser* sleipnir = FindBrowser(browsers, other);
    ASSERT_NE(sleipnir, nullptr);
    EXPECT_EQ(sleipnir->family, "other");
    EXPECT_EQ(sleipnir->name, "Sleipnir");
    EXPECT_EQ(sleipnir->found_by, (std::vector<std::string>{"start-menu"}));
}

TEST(ListInstalledBrowsersTest, ManySubKeysAndDamagedFilesAreSkipped) {
    InventoryWorld world;
    const std::string real = world.Exe("Real/chrome.exe", ChromeExe());
    // The same browser's bytes, cut inside its version resource, and with the resource's length made huge.
    const std::string good = vandrel::test::MakeDescribedExe(ChromeExe());
    // Builds a small executable only to learn where the resource data and its directory entry lie.
    // pe32_plus must match the 64-bit Chrome file, since the longer PE32+ header moves what
    // follows it; the 64 filler bytes are never used as a version.
    const vandrel::test::PeImage probe = [] {
        vandrel::test::PeOptions with_resource;
        with_resource.pe32_plus = true;
        with_resource.resource = std::string(64, 'x');
        return vandrel::test::BuildPe(with_resource);
    }();
    // Leaves only the first 16 bytes of the resource data, so the headers promise more than the
    // file holds.
    std::string cut = good.substr(0, probe.resource_data_offset + 16);
    std::string huge = good;
    // A resource data entry starts with a 4-byte data offset, and its size follows at +4.
    // 0x7FFFFFF0 is far beyond the file's end, and adding 16 or more to it overflows a signed
    // 32-bit integer.
    vandrel::test::PutLe32(huge, probe.data_entry_offset + 4, 0x7FFFFFF0u);
    const std::string cut_path = world.Box().WriteFile("Cut/chrome.exe", cut);
    const std::string huge_path = world.Box().WriteFile("Huge/chrome.exe", huge);

    world.Set(HKEY_CURRENT_USER, "Software\\Clients\\StartMenuInternet\\Vandrel Test Cut\\shell\\open\\command",
              nullptr, cut_path);
    world.Set(HKEY_CURRENT_USER, kAppPaths + "vandrel-test-huge.exe", nullptr, huge_path);
    std::vector<std::pair<std::string, std::string>> many;
    // The keys are well formed, but each of the 10,000 names a file that is never created.
    for (int i = 0; i < 10000; ++i) {
        many.emplace_back(kAppPaths + "vandrel-test-" + std::to_string(i) + ".exe",
                          "\"" + world.Box().WinPath("Nothing/" + std::to_string(i) + ".exe") + "\"");
    }
    world.SetManyUserDefaults(many);
    // "zzz" sorts after every numbered key, so in name order the one working entry comes last, and
    // a scan that gave up early would miss it.
    world.Set(HKEY_CURRENT_USER, kAppPaths + "vandrel-test-zzz-real.exe", nullptr, real);

    const std::vector<InstalledBrowser> browsers = world.Browsers();
    std::vector<std::string> found;
    for (const InstalledBrowser& browser : browsers) {
        if (browser.path.find("vandrel-test") != std::string::npos) found.push_back(browser.path);
    }
    EXPECT_EQ(found, std::vector<std::string>{real});
}

TEST(ListInstalledBrowsersTest, PathsOutsideAsciiComeOutInUtf8) {
    InventoryWorld world;
    const std::string folder = "Zo\xC3\xAB\\\xE5\xBC\xA0\xE4\xBC\x9F";  // Zoë\张伟
    const std::string exe = world.Box().WinPath(folder + "\\chrome.exe");
    world.ExeAt(exe, ChromeExe());
    world.SetWide(HKEY_CURRENT_USER, kClients + "Vandrel Test Chrome\\shell\\open\\command", nullptr,
                  "\"" + exe + "\" --single-argument %1");
    const std::vector<InstalledBrowser> browsers = world.Browsers();
    const InstalledBrowser* found = FindBrowser(browsers, exe);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, exe);
    // The file lies outside the user's profile, so the scope comes from the hive that holds the
    // registration.
    EXPECT_EQ(found->scope, "user");
}

// A user named outside ASCII, with a per-user install in the local application data: POSIX only,
// where the prefix is the test's own (the Wine test prefix's user is the host's).
TEST(ListInstalledBrowsersTest, PerUserInstallOfAUserNamedOutsideAscii) {
    InventoryWorld world;
    if (world.Box().Prefix().empty()) GTEST_SKIP() << "the Wine test prefix's user is the host's";
    const std::string local = "C:\\users\\Zo\xC3\xAB \xE5\xBC\xA0\\AppData\\Local";  // Zoë 张
    world.SetWide(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                  "Local AppData", local);
    // Checks the setup itself: if the redirected folder did not read back unchanged, the install
    // below would be in a place the inventory has no reason to search.
    ASSERT_EQ(world.LocalAppData(), local);
    // Nothing in the registry names this file, so "folder" can be its only source. The executable
    // is the ordinary Chrome one, which leaves the "Chrome SxS" folder to make it a canary build.
    const std::string exe = world.ExeAt(local + "\\Google\\Chrome SxS\\Application\\chrome.exe", ChromeExe());
    const std::vector<InstalledBrowser> browsers = world.Browsers();
    const InstalledBrowser* found = FindBrowser(browsers, exe);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, exe);
    EXPECT_EQ(found->found_by, std::vector<std::string>{"folder"});
    EXPECT_EQ(found->scope, "user");
    EXPECT_EQ(found->channel, "canary");
}

// Every file of a folder tree and its bytes, and every folder (a folder made shows too).
void snapshot(const std::filesystem::path& folder, std::map<std::string, std::string>& files) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // This has to come first, because is_directory follows links and would walk into a linked
        // folder.
        if (entry.is_symlink()) continue;  // the prefix's drive links lead outside it
        if (entry.is_directory()) {
            // The trailing slash marks the key as a folder, so an empty folder and an empty file
            // cannot be confused.
            files[entry.path().string() + "/"] = "";
            snapshot(entry.path(), files);
        } else if (entry.is_regular_file()) {
            // Binary mode keeps the bytes as they are, and whole contents are stored, so a change
            // that keeps a file's length shows as well.
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
}

// The root itself gets no entry, only what lies below it. The map sorts by path, so two snapshots
// compare equal whatever order the folders were listed in.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    snapshot(root, files);
    return files;
}

TEST(ListInstalledBrowsersTest, WritesNothing) {
    InventoryWorld world;
    const std::string exe = world.Exe("Mozilla Firefox/firefox.exe", FirefoxExe());
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-firefox.exe", nullptr, exe);
    world.Set(HKEY_CURRENT_USER, "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths", "Path0", exe);
    const std::filesystem::path root =
        world.Box().Prefix().empty() ? world.Box().HostPath("Mozilla Firefox") : world.Box().Prefix();
    // POSIX: the whole prefix, its registry files too; under Wine the registry lives in the
    // wineserver, so the browser's folder and the stored list are compared.
    const auto before = snapshot(root);
    // Two empty snapshots would be equal and prove nothing.
    ASSERT_GE(before.size(), 1u);
    // This is the run under test, between the two snapshots. Requiring a result makes sure the
    // inventory really did its work.
    ASSERT_FALSE(world.Browsers().empty());
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(vandrel::test::StoredPaths(), std::vector<std::string>{exe});
}

} // namespace
