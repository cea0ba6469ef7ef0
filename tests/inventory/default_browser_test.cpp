// The default browser for http: UserChoiceLatest, UserChoice, the old per-user StartMenuInternet default,
// HKCR\http; the first that is set decides.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/inventory_world.h"

namespace {

using vandrel::InstalledBrowser;
using vandrel::test::ChromeExe;
using vandrel::test::FindBrowser;
using vandrel::test::FirefoxExe;
using vandrel::test::InventoryWorld;

// Checks which installed browser is marked as the default when different registry places name one.
// Each case starts from a fresh world with the same two browsers, writes its own choice on top,
// and then takes the inventory. The entries are looked up by executable path, and their flags are
// compared with the expected name. Places are consulted in order, and one that is set ends the
// search even if it leads to no browser.
const std::string kAssociations = "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\";
const std::string kClasses = "Software\\Classes\\";
const std::string kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

struct Browsers {
    std::string chrome;
    std::string firefox;
};

// Two browsers, each with a ProgId of its own.
Browsers install_two(InventoryWorld& world) {
    Browsers b{world.Exe("Chrome/chrome.exe", ChromeExe()), world.Exe("Firefox/firefox.exe", FirefoxExe())};
    // Both browsers are registered here independently of any default, so they must show up in the
    // inventory even in the case that expects no default.
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-chrome.exe", nullptr, b.chrome);
    world.Set(HKEY_LOCAL_MACHINE, kAppPaths + "vandrel-test-firefox.exe", nullptr, b.firefox);
    // One ProgId is registered for the machine and the other, below, for the user, so resolving a
    // choice has to cover both halves of the classes.
    world.Set(HKEY_LOCAL_MACHINE, kClasses + "VandrelTestChromeHTML\\shell\\open\\command", nullptr,
              "\"" + b.chrome + "\" --single-argument %1");
    world.Set(HKEY_CURRENT_USER, kClasses + "VandrelTestFirefoxURL\\shell\\open\\command", nullptr,
              "\"" + b.firefox + "\" -osint -url \"%1\"");
    return b;
}

struct Case {
    const char* name;
    // Runs after install_two, so it can refer to the ProgIds and paths that already exist.
    std::function<void(InventoryWorld&, const Browsers&)> choose;
    const char* expected;  // "chrome", "firefox" or "" for none
};

TEST(DefaultBrowserTest, TheFirstStepThatIsSetDecides) {
    const std::vector<Case> cases = {
        {"UserChoice",
         [](InventoryWorld& w, const Browsers&) {
             w.Set(HKEY_CURRENT_USER, kAssociations + "UserChoice", "ProgId", "VandrelTestFirefoxURL");
         },
         "firefox"},
        {"UserChoiceLatest before a stale UserChoice",
         [](InventoryWorld& w, const Browsers&) {
             w.Set(HKEY_CURRENT_USER, kAssociations + "UserChoice", "ProgId", "VandrelTestFirefoxURL");
             // The newer choice keeps its value in a ProgId subkey, while UserChoice holds it
             // directly. Both are set to different browsers, so the result shows which one is read
             // first.
             w.Set(HKEY_CURRENT_USER, kAssociations + "UserChoiceLatest\\ProgId", "ProgId", "VandrelTestChromeHTML");
         },
         "chrome"},
        {"the old per-user StartMenuInternet default",
         [](InventoryWorld& w, const Browsers& b) {
             // The user's value only names a client; the command is found under that name in the
             // machine's part of the registry.
             w.Set(HKEY_CURRENT_USER, "Software\\Clients\\StartMenuInternet", nullptr, "Vandrel Test Firefox");
             w.Set(HKEY_LOCAL_MACHINE, "Software\\Clients\\StartMenuInternet\\Vandrel Test Firefox\\shell\\open\\command",
                   nullptr, b.firefox);
         },
         "firefox"},
        {"HKCR http, the user's over the machine's",
         [](InventoryWorld& w, const Browsers& b) {
             // The machine and the user name different browsers, so "chrome" can only come from
             // the user's entry.
             w.Set(HKEY_LOCAL_MACHINE, kClasses + "http\\shell\\open\\command", nullptr, "\"" + b.firefox + "\" %1");
             w.Set(HKEY_CURRENT_USER, kClasses + "http\\shell\\open\\command", nullptr, "\"" + b.chrome + "\" %1");
         },
         "chrome"},
        {"a choice of a ProgId that names no browser",
         [](InventoryWorld& w, const Browsers& b) {
             // This ProgId has no class behind it. The http command set next would lead to a real
             // browser, and expecting no default shows that a set but broken choice does not fall
             // through to it.
             w.Set(HKEY_CURRENT_USER, kAssociations + "UserChoice", "ProgId", "VandrelTestMissing");
             w.Set(HKEY_CURRENT_USER, kClasses + "http\\shell\\open\\command", nullptr, "\"" + b.chrome + "\" %1");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is created inside the loop so that the values of one case are gone before the
        // next begins.
        InventoryWorld world;
        const Browsers b = install_two(world);
        c.choose(world, b);
        const std::vector<InstalledBrowser> browsers = world.Browsers();
        const InstalledBrowser* chrome = FindBrowser(browsers, b.chrome);
        const InstalledBrowser* firefox = FindBrowser(browsers, b.firefox);
        // A missing entry would be dereferenced below, so the ASSERT leaves the test here and the
        // remaining cases are not run.
        ASSERT_NE(chrome, nullptr);
        ASSERT_NE(firefox, nullptr);
        EXPECT_EQ(chrome->is_default, std::string(c.expected) == "chrome");
        EXPECT_EQ(firefox->is_default, std::string(c.expected) == "firefox");
        // Counting over the whole list also catches a third entry marked as default, which the two
        // checks above would miss.
        int defaults = 0;
        for (const InstalledBrowser& browser : browsers) defaults += browser.is_default ? 1 : 0;
        EXPECT_EQ(defaults, *c.expected == '\0' ? 0 : 1);
    }
}

} // namespace
