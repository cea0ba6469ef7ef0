// The inventory's text: UTF-8 conversion both ways, broken input replaced, case-insensitive comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/wide_text.h"

namespace {

using namespace vandrel::inventory;

WideString units(std::initializer_list<unsigned> list) {
    WideString text;
    for (unsigned unit : list) text += static_cast<WCHAR>(unit);
    return text;
}

TEST(WideTextTest, Utf16ToUtf8) {
    struct Case {
        WideString wide;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {units({}), ""},
        {units({'C', ':', '\\'}), "C:\\"},
        {units({'Z', 'o', 0xEB}), "Zo\xC3\xAB"},                          // two bytes
        {units({0x5F20, 0x4F1F}), "\xE5\xBC\xA0\xE4\xBC\x9F"},            // three bytes
        {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},                    // a surrogate pair
        {units({'a', 0xD83D, 'b'}), "a\xEF\xBF\xBD" "b"},                 // lone high surrogate
        {units({0xDE00, 'b'}), "\xEF\xBF\xBD" "b"},                       // lone low surrogate
        {units({0xD83D}), "\xEF\xBF\xBD"},                                // high surrogate at the end
        {units({0xFFFF}), "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.wide), c.utf8) << c.utf8;
}

TEST(WideTextTest, Utf8ToUtf16ReplacesWhatIsNoUtf8) {
    struct Case {
        std::string utf8;
        WideString wide;
    };
    const std::vector<Case> cases = {
        {"Zo\xC3\xAB", units({'Z', 'o', 0xEB})},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"\xE9t\xE9", units({0xFFFD, 't', 0xFFFD})},                      // Windows-1252 bytes
        // A whole sequence that decodes to no scalar value: one replacement.
        {"\xC0\x80", units({0xFFFD})},                                    // overlong NUL
        {"\xED\xA0\x80", units({0xFFFD})},                               // an encoded surrogate
        {"\xF4\x90\x80\x80", units({0xFFFD})},                          // above U+10FFFF
        {"\xE5\xBC", units({0xFFFD})},                                    // cut short at the end
        {"\xE5\xBCx", units({0xFFFD, 'x'})},                              // cut short before a letter
        {"\x80x", units({0xFFFD, 'x'})},                                   // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.wide) << c.utf8;
}

TEST(WideTextTest, RoundTripKeepsEveryScalarValue) {
    WideString all;
    for (unsigned unit = 1; unit < 0xD800; unit += 7) all += static_cast<WCHAR>(unit);
    all += units({0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xE000, 0xFFFD});
    EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

TEST(WideTextTest, LowerCaseCoversTheScriptsOfUserNames) {
    EXPECT_EQ(ToLower(FromUtf8("C:\\USERS\\ZOË\\ÅSA\\ĀŁ\\ΣΩ\\ЖЁ\\张伟")), FromUtf8("c:\\users\\zoë\\åsa\\āł\\σω\\жё\\张伟"));
    EXPECT_EQ(ToLower(FromUtf8("×ß")), FromUtf8("×ß"));  // no lower case of their own
    EXPECT_TRUE(EqualsNoCase(Wide("Google Chrome"), Wide("GOOGLE chrome")));
    EXPECT_FALSE(EqualsNoCase(Wide("Chrome"), Wide("Chrome ")));
    EXPECT_TRUE(StartsWithNoCase(Wide("C:\\Users\\x"), Wide("c:\\users")));
    EXPECT_TRUE(EndsWithNoCase(Wide("C:\\x\\AppData\\Local"), Wide("\\appdata\\local")));
    EXPECT_FALSE(EndsWithNoCase(Wide("Local"), Wide("\\AppData\\Local")));
    EXPECT_TRUE(ContainsLower(Wide("Mozilla FIREFOX"), Wide("firefox")));
    EXPECT_EQ(Trim(Wide(" \t x y \r\n")), Wide("x y"));
    EXPECT_EQ(Trim(Wide(" \t ")), WideString());
}

} // namespace
