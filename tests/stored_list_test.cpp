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

int boxes = 0;
int CountBox(HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
}

std::string sz(const std::string& text) { return text + '\0'; }

class StoredListTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = 0;
        previous_ = vandrel::platform::SetMessageBoxFunction(&CountBox);
    }
    void TearDown() override { vandrel::platform::SetMessageBoxFunction(previous_); }

    static std::vector<std::string> ReadAll() {
        std::vector<std::string> texts;
        StoredPathReader reader;
        KString text;
        while (reader.Next(text)) texts.emplace_back(text);
        return texts;
    }
    static void Store(const std::vector<std::pair<std::string, std::string>>& values) {
        for (const auto& value : values) {
            ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, value.first.c_str(), REG_SZ, sz(value.second)),
                      ERROR_SUCCESS);
        }
    }

    vandrel::test::Sandbox sandbox_;
    vandrel::platform::MessageBoxFunction previous_ = nullptr;
};

TEST_F(StoredListTest, SavesEachEntryAsPathNumberedFromZeroAndReadsThemBackInOrder) {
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
    EXPECT_EQ(counts->values, 3u);
    EXPECT_EQ(counts->sub_keys, 0u);
    EXPECT_EQ(ReadAll(), std::vector<std::string>(list.begin(), list.end()));
    EXPECT_EQ(boxes, 0);
}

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
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ReadAll().empty());
    EXPECT_EQ(boxes, 0);
}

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
        vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
        Store(c.values);
        EXPECT_EQ(ReadAll(), c.expected) << c.what;
    }
}

TEST_F(StoredListTest, OtherTypesEndTheReadButExpandTextIsYieldedUnexpanded) {
    Store({{"Path0", "a"}});
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path1", REG_EXPAND_SZ, sz("%ProgramFiles%\\b.exe")),
              ERROR_SUCCESS);
    ASSERT_EQ(SetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path2", REG_DWORD, std::string("\1\0\0\0", 4)),
              ERROR_SUCCESS);
    Store({{"Path3", "d"}});
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"a", "%ProgramFiles%\\b.exe"}));
}

TEST_F(StoredListTest, AnEntryHoldingANulIsStoredUpToIt) {
    BrowserPathList list = {std::string("C:\\a.exe\0tail", 13), "next"};
    SaveBrowserPathList(list);
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"C:\\a.exe", "next"}));
}

TEST_F(StoredListTest, WhenTheDeleteFailsBecauseOfASubKeyOlderValuesStayBehindTheNewOnes) {
    Store({{"Path0", "old0"}, {"Path1", "old1"}, {"Path2", "old2"}});
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(BROWSER_PATHS_KEY) + "\\Below").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY), ERROR_ACCESS_DENIED);
    BrowserPathList list = {"new0"};
    SaveBrowserPathList(list);
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"new0", "old1", "old2"}));
    EXPECT_EQ(boxes, 0);
    vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
}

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
