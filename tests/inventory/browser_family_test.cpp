// The identification table: what executables say of themselves, to a family, a helper or nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/browser_family.h"

namespace {

using namespace vandrel::inventory;

// Feeds version strings to FamilyOf and checks which browser family, if any, it reports. The
// strings helper builds each record from UTF-8 text and leaves its last field empty. The first two
// tests pass BROWSER_UNKNOWN as the older classification, so their results rest on the strings
// alone. The last test varies that second argument to show when it decides.
VersionStrings strings(const char* product, const char* company, const char* description = "",
                       const char* original = "") {
    return {FromUtf8(product), FromUtf8(company), FromUtf8(description), FromUtf8(original), WideString()};
}

TEST(BrowserFamilyTest, BrowsersByTheirOwnNames) {
    struct Case {
        VersionStrings strings;
        const char* family;
    };
    // No single field settles a row. The original name chrome.exe occurs under three families, so
    // the product has to outweigh it, while a row with an empty product is still recognised by
    // msedge.exe or palemoon.exe. The Wine row becomes "ie" through iexplore.exe although its
    // product names no browser.
    const std::vector<Case> cases = {
        {strings("Google Chrome", "Google LLC", "Google Chrome", "chrome.exe"), "chrome"},
        {strings("Google Chrome", "Google Inc."), "chrome"},
        {strings("Chromium", "The Chromium Authors", "Chromium", "chrome.exe"), "chromium"},
        {strings("Microsoft Edge", "Microsoft Corporation", "Microsoft Edge", "msedge.exe"), "edge"},
        {strings("", "Microsoft Corporation", "", "msedge.exe"), "edge"},
        {strings("Brave Browser", "Brave Software, Inc.", "Brave Browser", "chrome.exe"), "brave"},
        {strings("Opera Internet Browser", "Opera Software", "Opera Internet Browser"), "opera"},
        {strings("Opera GX Internet Browser", "Opera Software"), "opera"},
        {strings("Vivaldi", "Vivaldi Technologies AS"), "vivaldi"},
        {strings("Yandex", "YANDEX LLC"), "yandex"},
        {strings("Firefox", "Mozilla Corporation", "Firefox"), "firefox"},
        {strings("Firefox Developer Edition", "Mozilla Corporation"), "firefox"},
        {strings("Firefox Nightly", "Mozilla Corporation"), "firefox"},
        // Forks keep Mozilla's company name: the product name tells them apart.
        {strings("Waterfox", "Mozilla Corporation"), "waterfox"},
        {strings("LibreWolf", "Mozilla Corporation"), "librewolf"},
        {strings("Pale Moon", "Moonchild Productions"), "pale-moon"},
        {strings("", "Moonchild Productions", "", "palemoon.exe"), "pale-moon"},
        {strings("SeaMonkey", "Mozilla Foundation"), "seamonkey"},
        {strings("Tor Browser", "Mozilla Corporation", "Firefox"), "tor"},
        {strings("Internet Explorer", "Microsoft Corporation"), "ie"},
        {strings("Wine", "Microsoft Corporation", "Wine", "iexplore.exe"), "ie"},
        {strings("Netscape", "Netscape Communications Corporation"), "netscape"},
        {strings("", "Netscape Communications Corporation"), "netscape"},
    };
    for (const Case& c : cases) {
        const FamilyMatch match = FamilyOf(c.strings, BROWSER_UNKNOWN);
        // The kind is checked as well as the family because a helper and an unknown file are
        // distinct outcomes, not just an empty family.
        EXPECT_EQ(match.kind, FamilyKind::kBrowser) << ToUtf8(c.strings.product);
        EXPECT_EQ(match.family, c.family) << ToUtf8(c.strings.product);
    }
}

TEST(BrowserFamilyTest, HelpersOfBrowsersAreNoBrowsers) {
    // Several of these share product and company with a browser row above. "Google Chrome" from
    // "Google LLC" turns into a helper through the description "Google Chrome Installer" or the
    // original name chrome_proxy.exe, so signs of a helper must win over a matching product. The
    // Wine entry differs from the accepted one in its description and in winebrowser.exe.
    for (const VersionStrings& helper : {
             strings("Microsoft Edge WebView2 Runtime", "Microsoft Corporation", "Microsoft Edge WebView2"),
             strings("Google Update", "Google LLC", "Google Installer", "GoogleUpdate.exe"),
             strings("Microsoft Edge Update", "Microsoft Corporation"),
             strings("BraveSoftware Update", "BraveSoftware Inc."),
             strings("Google Chrome", "Google LLC", "Google Chrome Installer", "setup.exe"),
             strings("Google Chrome", "Google LLC", "Google Chrome", "chrome_proxy.exe"),
             strings("Google Chrome", "Google LLC", "Google Chrome", "notification_helper.exe"),
             strings("Firefox", "Mozilla Corporation", "Firefox Helper", "helper.exe"),
             strings("Mozilla Maintenance Service", "Mozilla Foundation"),
             strings("Firefox", "Mozilla Corporation", "Mozilla Crash Reporter"),
             strings("Opera Internet Browser", "Opera Software", "Opera auto-updater"),
             strings("Wine", "Microsoft Corporation", "Wine Browser", "winebrowser.exe"),
         }) {
        // Only the kind is compared. The description labels a failure because several helpers have
        // the same product name.
        EXPECT_EQ(FamilyOf(helper, BROWSER_UNKNOWN).kind, FamilyKind::kNotBrowser) << ToUtf8(helper.description);
    }
}

TEST(BrowserFamilyTest, UnknownFilesFallBackToTheClassicClassification) {
    const VersionStrings company_only = strings("", "Microsoft Corporation");
    // The company by itself names no family here, although the Netscape company did in the first
    // table.
    EXPECT_EQ(FamilyOf(company_only, BROWSER_UNKNOWN).kind, FamilyKind::kUnknown);
    EXPECT_EQ(FamilyOf(company_only, BROWSER_MS_6).family, "ie");
    // The strings still say Microsoft, yet the result is "netscape": once the strings are
    // undecided, the family follows the older classification and not the company.
    EXPECT_EQ(FamilyOf(company_only, BROWSER_NS_7).family, "netscape");
    // Below 4.70 the classic list takes no Microsoft file either.
    EXPECT_EQ(FamilyOf(company_only, BROWSER_MS_4_OLD).kind, FamilyKind::kUnknown);
    // A product of a company the table knows for one browser only, named by nothing else.
    EXPECT_EQ(FamilyOf(strings("Google Earth", "Google LLC"), BROWSER_UNKNOWN).kind, FamilyKind::kUnknown);
    // The company also makes a browser in the table, but an unlisted product must stay unknown and
    // not be taken for "firefox".
    EXPECT_EQ(FamilyOf(strings("Floorp", "Mozilla Corporation"), BROWSER_UNKNOWN).kind, FamilyKind::kUnknown);
    // Empty strings give kUnknown and not kNotBrowser, since there is no sign of a helper either.
    EXPECT_EQ(FamilyOf(strings("", ""), BROWSER_UNKNOWN).kind, FamilyKind::kUnknown);
}

} // namespace
