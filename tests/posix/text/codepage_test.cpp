// The POSIX text conversions: Windows-1252 <-> UTF-16 <-> UTF-8, and the
// runtime and kernel string functions built on them.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/text/codepage.h"
#include "platform/win32_api.h"

namespace {

using namespace vandrel::posix;

// Index and byte value are the same here, so wide[0x80] in the test below is the conversion of
// byte 0x80. The string starts with a NUL, so it must be passed with its length, not as a C
// string.
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST(CodepageTest, EveryByteRoundTripsThroughUtf16AndUtf8) {
    const std::string bytes = AllBytes();
    const std::u16string wide = ansi_to_utf16(bytes);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0x80], u'\u20AC');
    // Windows-1252 assigns no character to 0x81; it becomes the control unit of the same number,
    // which keeps the round trip lossless.
    EXPECT_EQ(wide[0x81], u'\u0081');
    EXPECT_EQ(wide[0x9F], u'\u0178');
    EXPECT_EQ(wide[0xA0], u'\u00A0');
    EXPECT_EQ(utf16_to_ansi_exact(wide), bytes);
    EXPECT_EQ(utf16_to_ansi(wide), bytes);
    EXPECT_EQ(utf8_to_ansi_exact(utf16_to_utf8(ansi_to_utf16(bytes))), bytes);
    // Two bytes grow to five: 0x80 is U+20AC, three bytes in UTF-8, and 0xE9 is U+00E9, two bytes.
    EXPECT_EQ(utf16_to_utf8(ansi_to_utf16("\x80\xe9")), "\xe2\x82\xac\xc3\xa9");
}

TEST(CodepageTest, UnitsWithoutAnAnsiSpelling) {
    struct Case { std::u16string wide; std::string shown; };
    const Case cases[] = {
        {u"a\u0100b", "a?b"},          // not in the code page
        {u"\U0001F600", "?"},          // a surrogate pair is one character
        {std::u16string(1, u'\xD800') + u"x", "?x"}, // a lone surrogate
        {u"\u2122", "\x99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16_to_ansi(c.wide), c.shown);
    }
    // The exact forms give no result where utf16_to_ansi would put a question mark; C4 80 is
    // U+0100 in UTF-8.
    EXPECT_FALSE(utf16_to_ansi_exact(u"a\u0100"));
    EXPECT_FALSE(utf8_to_ansi_exact("\xc4\x80"));
    EXPECT_EQ(utf8_to_ansi_exact("\xe2\x82\xac"), "\x80");
}

TEST(CodepageTest, StrictUtf8) {
    EXPECT_EQ(utf8_to_utf16("\xf0\x9f\x98\x80"), u"\U0001F600");
    EXPECT_EQ(utf8_to_utf16("\xf4\x8f\xbf\xbf"), u"\U0010FFFF");
    // Empty input is a success holding an empty string, distinct from the failures below.
    EXPECT_EQ(utf8_to_utf16(""), u"");
    // In order: a stray continuation byte, three overlong forms, the surrogate U+D800, a cut
    // sequence, U+110000 (one past the last code point), a five-byte form, a byte UTF-8 never
    // uses, and a cut sequence after good text.
    for (const char* bad : {"\x80", "\xc0\x80", "\xc1\xbf", "\xe0\x80\x80", "\xed\xa0\x80", "\xe2\x82",
                            "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xff", "a\xc3"}) {
        EXPECT_FALSE(utf8_to_utf16(bad)) << bad;
    }
    EXPECT_EQ(utf16_to_utf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    // This direction does not fail: a lone surrogate becomes U+FFFD.
    EXPECT_EQ(utf16_to_utf8(std::u16string(1, u'\xDC00')), "\xef\xbf\xbd");
}

TEST(CodepageTest, MultiByteToWideCharLikeTheKernel) {
    WCHAR wide[8];
    // The filler makes a write past the three converted units visible in the fourth.
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80" "b", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80" "b", 3, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide, 4), u"a\u20ACb#"); // no NUL added when the length is given
    // Length -1 counts the terminator too, so "ab" gives 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));

    struct Bad { const char* text; int length; WCHAR* out; int out_length; DWORD error; };
    const Bad bad[] = {
        {"ab", 0, nullptr, 0, ERROR_INVALID_PARAMETER},
        {nullptr, 2, nullptr, 0, ERROR_INVALID_PARAMETER},
        {"ab", 2, nullptr, 4, ERROR_INVALID_PARAMETER},
        {"abc", 3, wide, 2, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, b.text, b.length, b.out, b.out_length), 0);
        EXPECT_EQ(GetLastError(), b.error);
    }
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("\xe9t\xe9"), 3);
}

TEST(CodepageTest, AutomationStringsArePrefixedAndTerminated) {
    BSTR copy = SysAllocStringLen(u"abcd", 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SysStringLen(copy), 3u);
    EXPECT_EQ(std::u16string(copy, 4), std::u16string(u"abc\0", 4));
    SysFreeString(copy);
    BSTR blank = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 2u);
    EXPECT_EQ(blank[2], 0u);
    SysFreeString(blank);
    // The byte size of this many units does not fit in 32 bits, so the call must fail, not wrap to
    // a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(CodepageTest, RuntimeMultibyteTestsOfASingleByteCodePage) {
    // These two bytes form one character in Shift-JIS; here each stands alone.
    const unsigned char text[] = "\x82\xa0";
    EXPECT_EQ(_mbclen(text), 1u);
    EXPECT_EQ(_mbsinc(text), text + 1);
    for (unsigned c = 0; c < 0x10000; ++c) {
        EXPECT_EQ(_ismbcspace(c) != 0, c == 32 || (c >= 9 && c <= 13)) << c;
        EXPECT_EQ(_ismbcdigit(c) != 0, c >= '0' && c <= '9') << c;
    }
    // Byte 0xA0 sign-extended from a char to 32 bits.
    EXPECT_EQ(_ismbcspace(0xFFFFFFA0u), 0);
}

} // namespace
