// The stored browser path list: SaveBrowserPathList and the read procedure, on the real registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::SetValue;

// Tests that save browser path lists with SaveBrowserPathList and read them back with
// StoredPathReader, checking the values under BROWSER_PATHS_KEY in between. Entries are stored as
// Path0, Path1 and so on, and reading goes up through the numbers until one is missing or
// unusable. The fixture provides the sandbox and swaps the message box function for a counter, so
// a failed save shows up as a number in boxes instead of a window. Tests that loop over cases must
// clear the key themselves, since the fixture is set up once per test.
int boxes = 0;
// Answers IDOK at once, so a save that reports an error goes on without a user.
int CountBox(HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
}

// Builds the raw bytes of a REG_SZ value, terminator included: "a" becomes two bytes. Comparisons
// with it therefore also check that the terminator was stored.
std::string sz(const std::string& text) { return text + '\0'; }

class StoredListTest : public ::testing::Test {
protected:
    // The old function is kept so that TearDown can put it back; without that the counter would
    // stay in place for later tests.
    void SetUp() override {
        boxes = 0;
        previous_ = vandrel::platform::SetMessageBoxFunction(&CountBox);
    }
    void TearDown() override { vandrel::platform::SetMessageBoxFunction(previous_); }

    // Collects texts until Next returns false, so the result shows where the reader stops as well
    // as what it yields.
    static std::vector<std::string> ReadAll() {
        std::vector<std::string> texts;
        StoredPathReader reader;
        KString text;
        while (reader.Next(text)) texts.emplace_back(text);
        return texts;
    }
    // Writes values under the names given, bypassing SaveBrowserPathList, so tests can build gaps
    // and odd names. A failed ASSERT returns from this helper only, not from the calling test.
    static void Store(const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& value : values) {
            ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, value.first.c_str(), REG_SZ, sz(value.second)),
                      ERROR_SUCCESS);
        }
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown.
    vandrel::test::Sandbox sandbox_;
    vandrel::platform::MessageBoxFunction previous_ = nullptr;
};

TEST_F(StoredListTest, SavesEachEntryAsPathNumberedFromZeroAndReadsThemBackInOrder) {
    // The middle path holds a '=', which must not be mistaken for the text of exactly "=" that
    // ends a read.
    BrowserPathList list = {"C:\\A\\a.exe", "C:\\B=C\\b.exe", "C:\\C\\c.exe"};
    SaveBrowserPathList(list);
    for (int i = 0; i < 3; ++i) {
        const auto value = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, ("Path" + std::to_string(i)).c_str());
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->bytes, sz(*std::next(list.begin(), i)));
    }
    const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
    ASSERT_TRUE(counts);
    // Three values and no sub keys: the save leaves no count or other bookkeeping beside the
    // entries.
    EXPECT_EQ(counts->values, 3u);
    EXPECT_EQ(counts->sub_keys, 0u);
    EXPECT_EQ(ReadAll(), std::vector<std::string>(list.begin(), list.end()));
    EXPECT_EQ(boxes, 0);
}

// Numbers are written without padding, so the eleventh entry is Path10 and no Path01 exists.
TEST_F(StoredListTest, ElevenEntriesEndWithPath10) {
    BrowserPathList list;
    for (int i = 0; i < 11; ++i) list.push_back("C:\\b" + std::to_string(i) + ".exe");
    SaveBrowserPathList(list);
    const auto tenth = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path10");
    ASSERT_TRUE(tenth);
    EXPECT_EQ(tenth->bytes, sz("C:\\b10.exe"));
    EXPECT_FALSE(vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path01"));
    EXPECT_EQ(ReadAll().size(), 11u);
}

// If the old values stayed, Path2 to Path4 would continue the new list and the read would give x,
// y, 3, 4, 5.
TEST_F(StoredListTest, AShorterListReplacesALongerOne) {
    BrowserPathList five = {"1", "2", "3", "4", "5"};
    SaveBrowserPathList(five);
    BrowserPathList two = {"x", "y"};
    SaveBrowserPathList(two);
    const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->values, 2u);
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(StoredListTest, AnEmptyListRemovesTheKey) {
    BrowserPathList some = {"a", "b"};
    SaveBrowserPathList(some);
    BrowserPathList none;
    SaveBrowserPathList(none);
    HKEY key = nullptr;
    // The error shows that the key itself is gone, not merely emptied. As the open is expected to
    // fail, there is no handle to close.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ReadAll().empty());
    EXPECT_EQ(boxes, 0);
}

// A missing number and a text of exactly "=" end the read alike. With Path0, Path1 and Path3
// stored, Path2 is missing, so "d" is never reached. An empty text is a normal entry and does not
// end it.
TEST_F(StoredListTest, ReadingStopsAtTheFirstNumberThatReadsAsTheStopText) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no key at all", {}, {}},
        {"a gap at Path2", {{"Path0", "a"}, {"Path1", "b"}, {"Path3", "d"}}, {"a", "b"}},
        {"no Path0", {{"Path1", "b"}}, {}},
        {"a text of exactly =", {{"Path0", "a"}, {"Path1", "="}, {"Path2", "c"}}, {"a"}},
        {"texts that merely hold =", {{"Path0", "C:\\x=y\\a.exe"}, {"Path1", "=="}}, {"C:\\x=y\\a.exe", "=="}},
        {"an empty text goes on", {{"Path0", ""}, {"Path1", "b"}}, {"", "b"}},
        {"names ignore case", {{"path0", "a"}, {"PATH1", "b"}}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        // Starts from no key, as values left by the previous case could fill a gap this one
        // depends on.
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        Store(c.values);
        EXPECT_EQ(ReadAll(), c.expected) << c.what;
    }
}

// Path1 comes back with its percent signs intact, the REG_DWORD at Path2 ends the read, and so the
// valid Path3 is not yielded.
TEST_F(StoredListTest, OtherTypesEndTheReadButExpandTextIsYieldedUnexpanded) {
    Store({{"Path0", "a"}});
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path1", REG_EXPAND_SZ, sz("%ProgramFiles%\\b.exe")),
              ERROR_SUCCESS);
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal after its
    // first byte.
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path2", REG_DWORD, std::string("\1\0\0\0", 4)),
              ERROR_SUCCESS);
    Store({{"Path3", "d"}});
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"a", "%ProgramFiles%\\b.exe"}));
}

TEST_F(StoredListTest, AnEntryHoldingANulIsStoredUpToIt) {
    // 13 counts the 8 characters of the path, the NUL and the 4 of "tail"; without it the string
    // would end at the NUL and the case would test nothing.
    BrowserPathList list = {std::string("C:\\a.exe\0tail", 13), "next"};
    SaveBrowserPathList(list);
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"C:\\a.exe", "next"}));
}

// A key with a sub key cannot be deleted by RegDeleteKeyA, so the save has to clear leftover
// numbered values one by one. In the gap case the new list fills Path0 to Path2, and a surviving
// Path3 and Path4 would then add old3 and old4 to the read.
TEST_F(StoredListTest, WhenASubKeyBlocksTheDeleteTheStoreStillReadsBackAsTheSavedList) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> old_values;
        BrowserPathList list;
    };
    const std::vector<Case> cases = {
        {"a shorter list", {{"Path0", "old0"}, {"Path1", "old1"}, {"Path2", "old2"}}, {"new0"}},
        {"the empty list", {{"Path0", "old0"}, {"Path1", "old1"}}, {}},
        {"a longer list", {{"Path0", "old0"}}, {"new0", "new1", "new2"}},
        {"an old value behind a gap that the new list reaches",
         {{"Path0", "old0"}, {"Path1", "old1"}, {"Path3", "old3"}, {"Path4", "old4"}},
         {"new0", "new1", "new2"}},
        {"names in another case", {{"PATH0", "old0"}, {"path1", "old1"}}, {"new0"}},
    };
    const std::string below = std::string(BROWSER_PATHS_KEY) + "\\Below";
    for (const Case& c : cases) {
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        boxes = 0;
        Store(c.old_values);
        Store({{"Foreign", "not ours"}});
        ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, below, "inner", "kept"), ERROR_SUCCESS);
        // Confirms that the sub key really blocks the delete; otherwise the case would pass along
        // the ordinary route.
        ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY), ERROR_ACCESS_DENIED) << c.what;
        // The save gets a copy, and the result is compared with c.list, so nothing done to the
        // argument can hide a difference.
        BrowserPathList list = c.list;
        SaveBrowserPathList(list);
        EXPECT_EQ(ReadAll(), std::vector<std::string>(c.list.begin(), c.list.end())) << c.what;
        EXPECT_EQ(boxes, 0) << c.what;
        // Here the key survives, and so must values that are not numbered entries. When the key
        // can be deleted, such a value goes with it, as a later test shows.
        const auto foreign = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Foreign");
        ASSERT_TRUE(foreign) << c.what;
        EXPECT_EQ(foreign->bytes, sz("not ours")) << c.what;
        const auto inner = vandrel::test::GetValue(HKEY_CURRENT_USER, below, "inner");
        ASSERT_TRUE(inner) << c.what;
        EXPECT_EQ(inner->bytes, sz("kept")) << c.what;
        const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        ASSERT_TRUE(counts) << c.what;
        EXPECT_EQ(counts->sub_keys, 1u) << c.what;
    }
    vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
}

// The key's last write time, which every change of the key moves.
FILETIME LastWrite() {
    HKEY key = nullptr;
    // Stays zero when the key cannot be opened, which callers can tell from a real time.
    FILETIME time = {};
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &time);
        RegCloseKey(key);
    }
    return time;
}

// The entries include a non-ASCII byte and an embedded NUL. The stored text ends at the NUL, so
// comparing the full 13 characters would find a difference each time and rewrite the key.
TEST_F(StoredListTest, SavingTheListTheStoreAlreadyHoldsLeavesTheKeyUntouched) {
    BrowserPathList list = {"C:\\A\\a.exe", "C:\\Caf\xe9\\b.exe", std::string("C:\\c.exe\0tail", 13)};
    SaveBrowserPathList(list);
    const FILETIME before = LastWrite();
    // Rules out a zero time from a failed open, since two of those would compare equal below and
    // prove nothing.
    ASSERT_NE(before.dwHighDateTime, 0u);
    SaveBrowserPathList(list);
    const FILETIME after = LastWrite();
    EXPECT_EQ(after.dwLowDateTime, before.dwLowDateTime);
    EXPECT_EQ(after.dwHighDateTime, before.dwHighDateTime);
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"C:\\A\\a.exe", "C:\\Caf\xe9\\b.exe", "C:\\c.exe"}));
    EXPECT_EQ(boxes, 0);
}

// Being unchanged requires the same texts, types and number of values. One case differs only in
// letter case, and one saves "C:\b.ex" over "C:\b.exe", which a comparison of the shorter length
// would take as equal.
TEST_F(StoredListTest, AStoreThatDiffersInAnyWayIsRewrittenWhole) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> extra; // set after the list was saved
        DWORD path1_type;                                      // Path1 rewritten with this type
        BrowserPathList saved_again;
    };
    const BrowserPathList list = {"C:\\a.exe", "C:\\b.exe"};
    const std::vector<Case> cases = {
        {"another text", {}, REG_SZ, {"C:\\a.exe", "C:\\B.exe"}},
        {"a value that would continue the list", {{"Path2", "C:\\old.exe"}}, REG_SZ, list},
        {"a value that is not ours", {{"Other", "x"}}, REG_SZ, list},
        {"the same text as expandable", {}, REG_EXPAND_SZ, list},
        {"a shorter list", {}, REG_SZ, {"C:\\a.exe"}},
        {"a longer text with the same start", {}, REG_SZ, {"C:\\a.exe", "C:\\b.ex"}},
    };
    for (const Case& c : cases) {
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        BrowserPathList first = list;
        SaveBrowserPathList(first);
        Store(c.extra);
        // Path1 is rewritten in each case, mostly with the type and text it already had; only the
        // expandable case changes it.
        ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path1", c.path1_type, sz("C:\\b.exe")),
                  ERROR_SUCCESS);
        BrowserPathList again = c.saved_again;
        SaveBrowserPathList(again);
        EXPECT_EQ(ReadAll(), std::vector<std::string>(again.begin(), again.end())) << c.what;
        const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        ASSERT_TRUE(counts) << c.what;
        // The count shows that extra values such as Other or Path2 are gone, not just passed over
        // by the reader.
        EXPECT_EQ(counts->values, again.size()) << c.what;
        const auto path1 = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path1");
        // The one-entry list has no Path1 to look at. For the others the type must be back to
        // REG_SZ, even after the expandable case.
        if (again.size() > 1) {
            ASSERT_TRUE(path1) << c.what;
            EXPECT_EQ(path1->type, static_cast<DWORD>(REG_SZ)) << c.what;
        }
    }
    EXPECT_EQ(boxes, 0);
}

// The save tries every entry instead of giving up at the first failure, so three entries give
// three boxes. The inner block ends the denial before the key is read.
TEST_F(StoredListTest, AKeyThatCannotBeWrittenShowsOneBoxPerEntry) {
    {
        vandrel::test::DeniedWrites denied(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        BrowserPathList list = {"a", "b", "c"};
        SaveBrowserPathList(list);
        EXPECT_EQ(boxes, 3);
    }
    EXPECT_TRUE(ReadAll().empty());
}

} // namespace
