// Both registry views: on a 64-bit system a 32-bit process must ask for the 64-bit view, and read the 32-bit one too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/inventory_world.h"

namespace {

using vandrel::InstalledBrowser;
using vandrel::test::ChromeExe;
using vandrel::test::EdgeExe;
using vandrel::test::FindBrowser;
using vandrel::test::FirefoxExe;
using vandrel::test::InventoryWorld;

const std::string kClients = "Software\\Clients\\StartMenuInternet\\";
const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

TEST(RegistryViewsTest, EachViewAsItsInstallerWroteIt) {
    // POSIX: a 64-bit prefix of the test's own; under Wine the test prefix, where the flags choose
    // the views of a 64-bit one and are ignored on a 32-bit one.
    InventoryWorld world(true);
    const std::string chrome = world.Exe("Chrome/chrome.exe", ChromeExe());
    const std::string edge = world.Exe("Edge/msedge.exe", EdgeExe());
    const std::string firefox = world.Exe("Firefox/firefox.exe", FirefoxExe());
    // A 64-bit installer writes the 64-bit view, a 32-bit one the 32-bit view.
    world.SetWide(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Chrome\\shell\\open\\command", nullptr,
                  "\"" + chrome + "\"", KEY_WOW64_64KEY);
    world.SetWide(HKEY_LOCAL_MACHINE, kClients + "Vandrel Test Edge\\shell\\open\\command", nullptr,
                  "\"" + edge + "\"", KEY_WOW64_32KEY);
    world.SetWide(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-firefox.exe", nullptr, firefox, KEY_WOW64_64KEY);

    const std::vector<InstalledBrowser> browsers = world.Browsers();
    for (const auto& [path, source] : {std::pair<std::string, const char*>{chrome, "start-menu"},
                                       {edge, "start-menu"},
                                       {firefox, "app-paths"}}) {
        const InstalledBrowser* found = FindBrowser(browsers, path);
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(found->found_by, std::vector<std::string>{source}) << path;
        EXPECT_EQ(found->scope, "machine") << path;
    }
}

} // namespace
