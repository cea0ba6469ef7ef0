// The channel rules, one table per place a channel shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/channel.h"

namespace {

using namespace vandrel::inventory;

// Checks how a release channel is derived from different kinds of text: Start menu names, ProgIds,
// updater tags, folders, and product names with or without a version. Most tables pair one input
// with one channel and go through check, which applies a rule to each row. An empty channel means
// that the rule cannot tell, which is kept apart from "stable". The Gecko rule needs two inputs
// and has its own table and loop.
struct Case {
    const char* text;
    const char* channel;
};

template <typename Rule>
void check(Rule rule, const std::vector<Case>& cases) {
    // The input is attached to each failure, because the rows of a table share this one line.
    for (const Case& c : cases) EXPECT_EQ(rule(FromUtf8(c.text)), c.channel) << c.text;
}

TEST(ChannelTest, StartMenuInternetNames) {
    // Text after a dot is a per-user suffix and does not count: "Brave Beta." with its suffix is
    // still "beta". A known product without a channel word is "stable", but names such as
    // "Chromium" or "IEXPLORE.EXE" give nothing.
    check(ChannelOfStartMenuName, {
        {"Google Chrome", "stable"}, {"Google Chrome Beta", "beta"}, {"Google Chrome Dev", "dev"},
        {"Google Chrome Canary", "canary"}, {"Microsoft Edge", "stable"}, {"Microsoft Edge Dev", "dev"},
        {"Brave", "stable"}, {"Brave Nightly", "nightly"}, {"Brave Beta.TFMVRFVME5QY6U4BBVKW7UPHQY", "beta"},
        {"Vivaldi.TMQETQK6ARTJHNK4EKWDEFN3NM", "stable"}, {"Google Chrome.Zo\xC3\xAB", "stable"},
        {"OperaStable", "stable"}, {"OperaBeta", "beta"}, {"OperaDeveloper", "developer"},
        {"Opera GXStable", "stable"}, {"OperaGXStable", "stable"},
        {"Chromium", ""}, {"Chromium.TFMVRFVME5QY6U4BBVKW7UPHQY", ""},
        {"Firefox-308046B0AF4A39CB", ""}, {"FIREFOX.EXE", ""}, {"IEXPLORE.EXE", ""}, {"", ""},
    });
}

TEST(ChannelTest, ProgIds) {
    // The letters in a ProgId depend on the product: SSHTM is "canary" after Chrome but "nightly"
    // after Brave. The name must match as a whole up to the dot, so "ChromeHTMLX" gives nothing.
    check(ChannelOfProgId, {
        {"ChromeHTML", "stable"}, {"ChromeBHTML", "beta"}, {"ChromeDHTML", "dev"}, {"ChromeSSHTM", "canary"},
        {"MSEdgeHTM", "stable"}, {"MSEdgeBHTML", "beta"}, {"MSEdgeDHTML", "dev"},
        {"BraveHTML", "stable"}, {"BraveSSHTM.TFMVRFVME5QY6U4BBVKW7UPHQY", "nightly"},
        {"OperaStable", "stable"}, {"OperaDeveloper", "developer"}, {"VivaldiHTM.TMQETQK6ARTJHNK4EKWDEFN3NM", "stable"},
        {"ChromiumHTM", ""}, {"FirefoxURL-308046B0AF4A39CB", ""}, {"IE.HTTP", ""}, {"ChromeHTMLX", ""},
    });
}

TEST(ChannelTest, UpdaterTags) {
    // The channel has to be a complete part between hyphens. "x64-stable-statsdef_1" yields
    // "stable", while "stablex" and the bare "developer" yield nothing.
    check(ChannelOfUpdaterTag, {
        {"x64-stable", "stable"}, {"x64-stable-statsdef_1", "stable"}, {"1.1-beta", "beta"}, {"2.0-dev", "dev"},
        {"x64-canary", "canary"}, {"-arch_x64-statsdef_1", ""}, {"", ""}, {"developer", ""}, {"stablex", ""},
    });
}

TEST(ChannelTest, InstallFolders) {
    // Case does not matter, as the upper-case EDGE DEV row shows, and SxS stands for "canary". A
    // folder called Chrome is not enough by itself: under Portable it gives nothing, because a
    // copy placed there says nothing about its channel.
    check(ChannelOfFolder, {
        {"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "stable"},
        {"C:\\Program Files\\Google\\Chrome Beta\\Application\\chrome.exe", "beta"},
        {"C:\\users\\Zo\xC3\xAB\\AppData\\Local\\Google\\Chrome SxS\\Application\\chrome.exe", "canary"},
        {"C:\\PROGRAM FILES (X86)\\MICROSOFT\\EDGE DEV\\APPLICATION\\MSEDGE.EXE", "dev"},
        {"C:\\x\\Microsoft\\Edge SxS\\Application\\msedge.exe", "canary"},
        {"C:\\x\\BraveSoftware\\Brave-Browser-Nightly\\Application\\brave.exe", "nightly"},
        {"C:\\x\\AppData\\Local\\Programs\\Opera developer\\launcher.exe", "developer"},
        {"C:\\x\\AppData\\Local\\Programs\\Opera\\launcher.exe", "stable"},
        {"C:\\Program Files\\Firefox Nightly\\firefox.exe", "nightly"},
        {"C:\\Portable\\Chrome\\chrome.exe", ""},
        {"C:\\x\\Chromium\\Application\\chrome.exe", ""},
    });
}

TEST(ChannelTest, GeckoByProductThenVersion) {
    struct GeckoCase {
        const char* product;
        const char* version;
        const char* channel;
    };
    // The product is looked at before the version: 129.0b5 is "beta" for plain Firefox but
    // "developer" for the Developer Edition. Otherwise the version's ending decides, with "a1" for
    // nightly, "b5" for beta and "esr" for esr. An empty or non-numeric version gives nothing and
    // not "stable".
    for (const GeckoCase& c : std::vector<GeckoCase>{
             {"Firefox", "128.0.3", "stable"},
             {"Firefox", "115.3.0esr", "esr"},
             {"Firefox", "62.0a1", "nightly"},
             {"Firefox", "129.0b5", "beta"},
             {"Firefox Developer Edition", "129.0b5", "developer"},
             {"Firefox Nightly", "130.0a1", "nightly"},
             {"Firefox", "", ""},
             {"Firefox", "abc", ""},
         }) {
        EXPECT_EQ(ChannelOfGecko(FromUtf8(c.product), FromUtf8(c.version)), c.channel) << c.product << c.version;
    }
}

TEST(ChannelTest, OperaProducts) {
    // The bare name "Opera" gives nothing, while the full product name without a channel word is
    // "stable".
    check(ChannelOfOperaProduct, {
        {"Opera Internet Browser", "stable"}, {"Opera beta Internet Browser", "beta"},
        {"Opera developer Internet Browser", "developer"}, {"Opera GX Internet Browser", "stable"}, {"Opera", ""},
    });
}

} // namespace
