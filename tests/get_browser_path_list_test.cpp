// GetBrowserPathList: discovery, the stored paths merged one by one, and the store rewritten.
#include <gtest/gtest.h>

#include "list/browser_list.h"
#include "support/browser_files.h"
#include "support/path_text.h"
#include "support/probe_keys.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::kHtmlCommand;
using vandrel::test::kMarkupCommand;
using vandrel::test::kNavigator;
using vandrel::test::CountKey;
using vandrel::test::Sandbox;
using vandrel::test::SetString;
using vandrel::test::StoredPaths;
using vandrel::test::WriteMicrosoft;
using vandrel::test::WriteNetscape;


// Runs GetBrowserPathList against registry values and executables made in a sandbox, then compares
// both the returned list and what is left in the store. Store seeds the key with values numbered
// from Path0 without gaps, and Get wraps the in-out list parameter so that a result can be
// compared in one expression. A call can rewrite the store, so a second Get in the same test
// starts from the result of the first. The Sandbox must be constructed before any file or registry
// value is written.
void Store(const BrowserPathList& paths) {
    for (int n = 0; n < static_cast<int>(paths.size()); ++n) {
        auto it = std::next(paths.begin(), n);
        // A failed ASSERT here leaves only Store, not the calling test, which then goes on with a
        // partly filled store.
        ASSERT_EQ(SetString(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, ("Path" + std::to_string(n)).c_str(), *it), ERROR_SUCCESS);
    }
}

// The list is taken by value, so the caller's argument stays unchanged and the default starts from
// an empty list.
BrowserPathList Get(BrowserPathList list = {}) {
    GetBrowserPathList(list);
    return list;
}

TEST(GetBrowserPathListTest, NothingAnywhereGivesAnEmptyListAndNoStore) {
    Sandbox sandbox;
    EXPECT_TRUE(Get().empty());
    // The key itself must be absent, not merely empty: a call that finds nothing does not create
    // it.
    EXPECT_FALSE(CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY).has_value());
}

// Probe 1 and probe 2 find A, probe 5 finds B; the store holds B, A and C, where C
// is a browser that no probe finds. Paths held by both change places on every call.
TEST(GetBrowserPathListTest, WorkedExampleOverThreeCalls) {
    Sandbox sandbox;
    const std::string a = WriteNetscape(sandbox, "Netscape/Program/Netscape.exe", 4, 79);
    const std::string b = WriteMicrosoft(sandbox, "Web Explorer/msweb.exe", 6, 0);
    const std::string c = WriteNetscape(sandbox, "Other Netscape/netscp6.exe", 6, 2);
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kMarkupCommand, nullptr, "\"" + a + "\" -url \"%1\""), ERROR_SUCCESS);
    // This leads to A a second time, by its install directory, and the results below still hold A
    // once.
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, std::string(kNavigator) + "4.79\\Main", "Install Directory",
                             sandbox.WinPath("Netscape")), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kHtmlCommand, nullptr, "\"" + b + "\" -nohome"), ERROR_SUCCESS);
    Store({b, a, c});

    // Discovery gives A, B. Stored B is already held and moves to the front, giving B, A; stored A
    // then moves ahead of it, giving A, B; C is new and goes to the end.
    EXPECT_EQ(Get(), (BrowserPathList{a, b, c}));
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{a, b, c}));
    // The store now reads A, B, C. Moving A and then B to the front of the discovered A, B gives
    // B, A, and C follows again. Storing that order brings the third call back to the first
    // result.
    EXPECT_EQ(Get(), (BrowserPathList{b, a, c}));
    EXPECT_EQ(Get(), (BrowserPathList{a, b, c}));
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{a, b, c}));
}

TEST(GetBrowserPathListTest, CallerEntriesStayAheadAndAreStored) {
    Sandbox sandbox;
    const std::string browser = WriteMicrosoft(sandbox, "Web/msweb.exe", 5, 50);
    const std::string not_a_browser = sandbox.WriteFile("notes.txt", "text");
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kHtmlCommand, nullptr, browser), ERROR_SUCCESS);
    // The text file stays in the list and is stored, so entries passed in by the caller are not
    // checked for being browsers, unlike those read from the store.
    EXPECT_EQ(Get({not_a_browser}), (BrowserPathList{not_a_browser, browser}));
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{not_a_browser, browser}));
}

TEST(GetBrowserPathListTest, StoredPathsThatNoLongerQualifyAreDropped) {
    Sandbox sandbox;
    const std::string kept = WriteNetscape(sandbox, "Kept/netscp6.exe", 6, 2);
    // No file is written for this path, so the stored value points at nothing.
    const std::string gone = sandbox.WinPath("Removed\\netscp6.exe");
    // The file exists and carries version 6.0, but its company text is not one of the known ones,
    // so a version alone does not qualify it.
    const std::string viewer = sandbox.WriteFile("Viewer/viewer.exe", vandrel::test::MakeBrowserExe("Example", 6, 0));
    Store({gone, kept, viewer});
    EXPECT_EQ(Get(), BrowserPathList{kept});
    EXPECT_EQ(StoredPaths(), std::vector<std::string>{kept});
    // Three values went in, so a count of one shows that the leftover Path1 and Path2 were deleted
    // and not just ignored.
    EXPECT_EQ(CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY).value().values, 1u);
}

TEST(GetBrowserPathListTest, ValuesBehindAGapAreNotReadAndAreGoneAfterwards) {
    Sandbox sandbox;
    const std::string first = WriteNetscape(sandbox, "One/netscp6.exe", 6, 2);
    const std::string behind = WriteNetscape(sandbox, "Three/netscp6.exe", 6, 2);
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path0", first), ERROR_SUCCESS);
    // Path1 is left out on purpose. The file behind Path2 would qualify by itself, so only the gap
    // can keep it out of the result.
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path2", behind), ERROR_SUCCESS);
    EXPECT_EQ(Get(), BrowserPathList{first});
    EXPECT_EQ(CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY).value().values, 1u);
}

TEST(GetBrowserPathListTest, StoredCommandLineIsOfferedLikeAnyPath) {
    // The store keeps whatever the list held; a spelling with another case or
    // the short form matches the entry that a probe found.
    Sandbox sandbox;
    const std::string browser = WriteMicrosoft(sandbox, "Web Explorer/MsWeb.exe", 7, 0);
    const std::string other = WriteNetscape(sandbox, "Netscape/Netscp.exe", 7, 0);
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kHtmlCommand, nullptr, browser), ERROR_SUCCESS);
    // The markup command is probed before the HTML command, so discovery alone would put other
    // first. The order expected below therefore proves that the stored spelling matched browser
    // and moved it.
    ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, kMarkupCommand, nullptr, other), ERROR_SUCCESS);
    Store({"\"" + vandrel::test::Upper(browser) + "\" -nohome"});
    // The found entry moves to the front with its own spelling.
    EXPECT_EQ(Get(), (BrowserPathList{browser, other}));
}

} // namespace
