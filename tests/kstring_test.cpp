// KString: construction, comparison, search, sub-strings, trimming, lower-casing,
// the locked buffer and the conversion to an automation string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/kstring.h"

namespace {

// An automation string's units, released at once.
std::vector<unsigned> Units(const KString& text) {
    // The caller owns the string that ToBstr returns, so it is freed here. SysStringLen gives the
    // stored length, which lets units after an embedded NUL be counted. A null result fails the
    // check and yields an empty list.
    BSTR wide = text.ToBstr();
    EXPECT_NE(wide, nullptr);
    std::vector<unsigned> units;
    if (wide != nullptr) {
        for (UINT i = 0; i < SysStringLen(wide); ++i) {
            units.push_back(static_cast<unsigned>(wide[i]));
        }
        // The unit just past the counted length is the terminator, which SysStringLen leaves out.
        EXPECT_EQ(wide[SysStringLen(wide)], 0u);
        SysFreeString(wide);
    }
    return units;
}

// All bytes of the text, embedded NULs included: in Windows-1252 one unit each.
std::size_t ByteLength(const KString& text) { return Units(text).size(); }

// Byte 0 comes first, so a KString built from this keeps more than nothing only if it goes by the
// length and not by the NUL. The int counter can reach 256 and end the loop, which an eight-bit
// one could not.
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

TEST(KStringTest, NullPointerIsTheEmptyText) {
    KString null_text(static_cast<const char*>(nullptr));
    EXPECT_TRUE(null_text.IsEmpty());
    KString assigned("x");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_TRUE(assigned.IsEmpty());
    // Adding a null pointer is adding nothing, to an empty text as well.
    EXPECT_STREQ(KString("abc") + nullptr, "abc");
    EXPECT_STREQ(KString() + nullptr, "");
}

TEST(KStringTest, CopiesAreIndependent) {
    KString original("abc");
    KString copy(original);
    KString assigned;
    assigned = original;
    // Both calls work on the original in place. Lower-casing leaves "abc" as it is, so the X
    // written through the buffer is what would show up in a copy that shared storage.
    original.ToLower();
    original.LockBuffer(3)[0] = 'X';
    EXPECT_STREQ(copy, "abc");
    EXPECT_STREQ(assigned, "abc");
    // The operator builds a new text; the left operand must keep its own.
    const KString sum = copy + "def";
    EXPECT_STREQ(copy, "abc");
    EXPECT_STREQ(sum, "abcdef");
    assigned = assigned; // self-assignment keeps the text
    EXPECT_STREQ(assigned, "abc");
}

TEST(KStringTest, StandardStringKeepsEveryByte) {
    // The length 5 is passed because a string built from the bare literal would end at the first
    // NUL.
    const KString text(std::string("ab\0cd", 5));
    EXPECT_EQ(ByteLength(text), 5u);
    EXPECT_STREQ(text, "ab"); // the pointer reads up to the first NUL
    EXPECT_FALSE(text.IsEmpty());
}

TEST(KStringTest, CompareIsByteWiseAndCaseSensitive) {
    struct Case { const char* text; const char* other; int sign; };
    // Bytes compare as unsigned: 0xE9 is 233 and sorts after "a", 97, where a signed char would
    // make it -23 and turn the order round. A null pointer compares like the empty text.
    const Case cases[] = {
        {"", nullptr, 0},     {"a", nullptr, 1},   {"", "", 0},       {"abc", "abc", 0},
        {"abc", "abd", -1},   {"abc", "ab", 1},    {"ab", "abc", -1}, {"ABC", "abc", -1},
        {"\xe9", "a", 1},     {"a", "\xe9", -1},   {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int order = KString(c.text).Compare(c.other);
        // Only the sign of the result is checked: the expression turns 5 into 1, -3 into -1 and
        // leaves 0, so Compare may return any magnitude.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << '"' << c.text << "\" vs \"" << (c.other ? c.other : "(null)");
    }
    // The left side counts all of its bytes.
    EXPECT_GT(KString(std::string("ab\0", 3)).Compare("ab"), 0);
}

TEST(KStringTest, EqualityComparesTheOtherUpToItsNul) {
    EXPECT_TRUE(KString("abc") == KString("abc"));
    EXPECT_FALSE(KString("abc") == KString("ABC"));
    EXPECT_TRUE(KString("abc") == "abc");
    EXPECT_FALSE(KString("abc") == "ab");
    // The comparison is not symmetric for such texts. On the right "ab\0c" is read as "ab" and
    // equals it; on the left all four bytes count and it does not.
    const KString with_nul(std::string("ab\0c", 4));
    EXPECT_TRUE(KString("ab") == with_nul);
    EXPECT_FALSE(with_nul == KString("ab"));
}

TEST(KStringTest, FindGivesFirstAndLastPositions) {
    const KString path("a\\b\\c");
    EXPECT_EQ(path.Find('\\'), 1);
    EXPECT_EQ(path.FindLast('\\'), 3);
    EXPECT_EQ(path.Find("b\\"), 2);
    EXPECT_EQ(path.Find("\\c"), 3);
    // An empty or null search text is found at 0, even in an empty text, so 0 does not prove that
    // there is a character to read.
    EXPECT_EQ(path.Find(""), 0);
    EXPECT_EQ(path.Find(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(KString().Find(""), 0);
    EXPECT_EQ(KString().Find(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(path.Find("zz"), -1);
    EXPECT_EQ(path.Find('"'), -1);
    EXPECT_EQ(path.FindLast('"'), -1);
    EXPECT_EQ(KString().Find('a'), -1);
    EXPECT_EQ(KString().FindLast('a'), -1);
    // The search runs over the stored length and passes the embedded NUL.
    EXPECT_EQ(KString(std::string("a\0b", 3)).Find('b'), 2);
}

TEST(KStringTest, LeftAndMidClipAndNeverThrow) {
    struct Case { int start; int count; const char* expected; };
    // A count of -1 takes the rest and a count that is too large is clipped to it. A start at or
    // past the end, or below 0, gives the empty text.
    const Case mids[] = {
        {0, -1, "abc"}, {1, -1, "bc"}, {1, 1, "b"},  {0, 0, ""},  {2, 100, "c"},
        {3, 5, ""},     {3, -1, ""},   {4, 1, ""},   {100, -1, ""}, {-1, 2, ""},
    };
    const KString abc("abc");
    for (const Case& c : mids) {
        EXPECT_STREQ(abc.Mid(c.start, c.count), c.expected) << c.start << ", " << c.count;
    }
    // Uses the same struct; start plays no part here.
    const Case lefts[] = {{0, -1, "abc"}, {0, 100, "abc"}, {0, 0, ""}, {0, 2, "ab"}, {0, 3, "abc"}};
    for (const Case& c : lefts) {
        EXPECT_STREQ(abc.Left(c.count), c.expected) << c.count;
    }
    EXPECT_STREQ(abc, "abc");
}

TEST(KStringTest, ToLowerChangesOnlyAsciiLetters) {
    KString path("C:\\PROGRAM FILES\\WEB\\RUN.EXE");
    path.ToLower();
    EXPECT_STREQ(path, "c:\\program files\\web\\run.exe");

    KString every(AllBytes());
    every.ToLower();
    const std::vector<unsigned> units = Units(every);
    ASSERT_EQ(units.size(), 256u);
    for (unsigned b = 0; b < 128; ++b) {
        // Upper and lower case lie 32 apart in ASCII: 'A' is 65 and 'a' is 97.
        const unsigned expected = b >= 'A' && b <= 'Z' ? b + 32 : b;
        EXPECT_EQ(units[b], expected) << "byte " << b;
    }
    // Above 127 every byte stays: same conversion as the untouched bytes.
    const std::vector<unsigned> untouched = Units(KString(AllBytes()));
    // Comparing with b itself would fail, since the conversion changes some of these numbers: byte
    // 0x80 becomes 0x20AC.
    for (unsigned b = 128; b < 256; ++b) {
        EXPECT_EQ(units[b], untouched[b]) << "byte " << b;
    }
}

TEST(KStringTest, TrimRemovesRunsOfAsciiWhiteSpace) {
    struct Case { std::string text; std::string leading; std::string trailing; };
    // The no-break space 0xA0 is not trimmed. In the last case a NUL is no white space either: it
    // shields the space behind it at the front, and at the end just the one space goes, from 5
    // bytes to 4.
    const Case cases[] = {
        {"  \tabc ", "abc ", "  \tabc"},
        {" \t\n\v\f\r", "", ""},
        {"", "", ""},
        {"abc", "abc", "abc"},
        {"\xa0" "abc\xa0", "\xa0" "abc\xa0", "\xa0" "abc\xa0"},
        {" a b ", "a b ", " a b"},
        {std::string("\0 a\0 ", 5), std::string("\0 a\0 ", 5), std::string("\0 a\0", 4)},
    };
    for (const Case& c : cases) {
        KString leading(c.text);
        leading.TrimLeading();
        // Compared by units because a comparison of C strings would stop at the embedded NULs.
        EXPECT_EQ(Units(leading), Units(KString(c.leading))) << '"' << c.text << '"';
        KString trailing(c.text);
        trailing.TrimTrailing();
        EXPECT_EQ(Units(trailing), Units(KString(c.trailing))) << '"' << c.text << '"';
    }
}

TEST(KStringTest, WhiteSpaceIsExactlyNineToThirteenAndSpace) {
    for (int b = 1; b < 256; ++b) {
        // The x stops the trimming, so 1 byte left means that b was removed and 2 that it was
        // kept.
        KString text(std::string(1, static_cast<char>(b)) + "x");
        text.TrimLeading();
        const bool white = b == 32 || (b >= 9 && b <= 13);
        EXPECT_EQ(ByteLength(text), white ? 1u : 2u) << "byte " << b;
    }
}

TEST(KStringTest, LockedBufferTakesThePlatformsWrite) {
    KString empty;
    // The text itself grows to 260 NULs and has that length until UnlockBuffer sets the final one.
    char* buffer = empty.LockBuffer(260);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, std::string(261, '\0').data(), 261), 0); // 260 NULs and the extra one
    EXPECT_EQ(ByteLength(empty), 260u);

    struct Case { int length; const char* expected; std::size_t bytes; };
    // -1 takes the text up to the first NUL, 8 bytes here. Any other length is taken as given: 3
    // cuts the path, and 12 keeps four NULs after it, which the pointer view does not show.
    const Case cases[] = {{-1, "C:\\x.exe", 8}, {3, "C:\\", 3}, {0, "", 0}, {12, "C:\\x.exe", 12}};
    for (const Case& c : cases) {
        KString path;
        std::memcpy(path.LockBuffer(260), "C:\\x.exe", 9);
        path.UnlockBuffer(c.length);
        EXPECT_STREQ(path, c.expected) << c.length;
        EXPECT_EQ(ByteLength(path), c.bytes) << c.length;
    }
}

TEST(KStringTest, LockBufferNeverShortens) {
    KString text("abcdefgh");
    // Asks for less than the text has: all 8 characters and the NUL, 9 bytes, must stay.
    char* buffer = text.LockBuffer(5);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 9), 0);
    EXPECT_EQ(ByteLength(text), 8u);
    text.UnlockBuffer(-1);
    EXPECT_STREQ(text, "abcdefgh");

    KString full("abc"); // no NUL written: the length stays
    full.LockBuffer(0);
    full.UnlockBuffer(-1);
    EXPECT_EQ(ByteLength(full), 3u);
}

TEST(KStringTest, ToBstrConvertsEveryByteFromTheAnsiCodePage) {
    // An empty text gives an allocated string of length 0, not a null pointer.
    BSTR empty = KString("").ToBstr();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0u);
    SysFreeString(empty);

    EXPECT_EQ(Units(KString("abc")), (std::vector<unsigned>{'a', 'b', 'c'}));

    // Windows-1252: 0x80..0x9F as below, the five undefined bytes to the same
    // C1 controls; every other byte to the same number.
    const unsigned high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    const std::vector<unsigned> units = Units(KString(AllBytes()));
    ASSERT_EQ(units.size(), 256u);
    for (unsigned b = 0; b < 256; ++b) {
        // The table covers 0x80 to 0x9F alone, indexed from 0x80: byte 0x82 reads high[2], 0x201A,
        // while byte 0x41 is expected as 0x41.
        EXPECT_EQ(units[b], b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b) << "byte " << b;
    }
}

} // namespace
