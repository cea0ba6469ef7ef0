// MultiByteToWideChar and WideCharToMultiByte with UTF-8 and the ANSI code page, the same
// cases on the POSIX layer and under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace {

using WString = std::basic_string<WCHAR>;

// Checks how the two conversion calls treat valid text, malformed input, small buffers and bad
// arguments. The helpers call twice, first with no buffer to get the length, then with one of that
// size, and expect both calls to agree. Where an error code matters, GetLastError is read straight
// after the failing call, before another call can replace it.
WString Units(std::initializer_list<unsigned> units) {
    WString text;
    for (unsigned unit : units) text += static_cast<WCHAR>(unit);
    return text;
}

WString FromUtf8(const std::string& bytes, DWORD flags = 0) {
    // The explicit byte count means that no terminating NUL is converted. A length of 0, from
    // empty or refused input, gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    WString wide(static_cast<std::size_t>(length), 0);
    if (length > 0) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), &wide[0], length),
                  length);
    }
    return wide;
}

std::string ToMultiByte(UINT code_page, const WString& wide, DWORD flags = 0) {
    const int length =
        WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    if (length > 0) {
        EXPECT_EQ(WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), &text[0], length,
                                      nullptr, nullptr),
                  length);
    }
    return text;
}

TEST(TextConversion, Utf8DecodesEveryCharacterAndReplacesWhatIsInvalid) {
    struct Case {
        std::string utf8;
        WString wide;
    };
    // The number of 0xFFFD units is part of each expectation: the cut-off \xe5\xbc gives one, the
    // overlong \xc0\x80 two. \xf0\x9f\x98\x80 is U+1F600, beyond 16 bits, so it becomes the pair
    // 0xD83D, 0xDE00. Literals are split where a hex digit follows an escape, since "\xffb" would
    // be read as one escape.
    const std::vector<Case> cases = {
        {"Zo\xc3\xab", Units({'Z', 'o', 0xEB})},
        {"\xe5\xbc\xa0\xe4\xbc\x9f", Units({0x5F20, 0x4F1F})},
        {"\xf0\x9f\x98\x80", Units({0xD83D, 0xDE00})},
        {"a\xff" "b", Units({'a', 0xFFFD, 'b'})},
        {"\xe5\xbc" "a", Units({0xFFFD, 'a'})},    // a cut-off sequence is one character
        {"\xc0\x80", Units({0xFFFD, 0xFFFD})},      // overlong
        {"\xed\xa0\x80", Units({0xFFFD, 0xFFFD})}, // an encoded surrogate: its first trail byte goes with it
        {"\xf4\x90\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})}, // above U+10FFFF
        {"\xe0\x80\x80" "a", Units({0xFFFD, 0xFFFD, 'a'})},
        {"x\xe5", Units({'x', 0xFFFD})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromUtf8(c.utf8), c.wide) << c.utf8;
    }
    WCHAR out[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, out, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Three characters and the NUL counted by -1 fill the four units exactly.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "Zo\xc3\xab", -1, out, 4), 4);
    EXPECT_EQ(out[3], 0);
}

TEST(TextConversion, WideTextEncodesAsUtf8AndTheAnsiCodePage) {
    EXPECT_EQ(ToMultiByte(CP_UTF8, Units({'Z', 'o', 0xEB})), "Zo\xc3\xab");
    EXPECT_EQ(ToMultiByte(CP_UTF8, Units({0xD83D, 0xDE00})), "\xf0\x9f\x98\x80");
    // An unpaired surrogate has no UTF-8 form, so U+FFFD takes its place as the three bytes ef bf
    // bd.
    EXPECT_EQ(ToMultiByte(CP_UTF8, Units({'a', 0xD800, 'b'})), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(ToMultiByte(CP_UTF8, Units({0xDC00})), "\xef\xbf\xbd");
    // The euro sign at byte 0x80 presumes a Western ANSI code page such as 1252.
    EXPECT_EQ(ToMultiByte(CP_ACP, Units({0xE9, 0x20AC, 'x'})), "\xe9\x80x");

    char text[8];
    BOOL used = FALSE;
    // 0x5F20 is not in that code page, so it becomes '?' or the default character passed in, and
    // the flag reports it.
    const WString cjk = Units({'a', 0x5F20});
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, cjk.data(), 2, text, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(text, 2), "a?");
    EXPECT_EQ(used, TRUE);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, cjk.data(), 2, text, 8, "*", &used), 2);
    EXPECT_EQ(std::string(text, 2), "a*");
    // Only the 'a' is converted now. The flag still holds TRUE from the call before, so this shows
    // that it is also written when no default was needed.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, cjk.data(), 1, text, 8, nullptr, &used), 1);
    EXPECT_EQ(used, FALSE);
    // -1 converts the NUL too.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, cjk.c_str(), -1, text, 8, nullptr, nullptr), 5);
    // One byte for 'a', three for 0x5F20 and one for the NUL make 5. The length given to
    // std::string keeps that NUL in the comparison.
    EXPECT_EQ(std::string(text, 5), std::string("a\xe5\xbc\xa0\0", 5));
}

TEST(TextConversion, RefusesBadArgumentsWithTheKernelsErrors) {
    // The first unit is valid and the second an unpaired surrogate, so calls that pass a length of
    // 1 cannot fail because of the text.
    const WString lone = Units({'a', 0xD800});
    WCHAR wide[2];
    char text[8];
    BOOL used = FALSE;
    struct Case {
        int result;
        DWORD error;
    };
    // These calls all run while the array is built, so the loop can check only their results; a
    // later call may have replaced the last error. Some are repeated below to read it.
    const Case cases[] = {
        {WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 2, text, 8, nullptr, nullptr),
         ERROR_NO_UNICODE_TRANSLATION},
        {WideCharToMultiByte(CP_UTF8, 0, lone.data(), 0, text, 2, nullptr, nullptr), ERROR_INVALID_PARAMETER},
        {WideCharToMultiByte(CP_UTF8, 0, lone.data(), 1, nullptr, 2, nullptr, nullptr), ERROR_INVALID_PARAMETER},
        {WideCharToMultiByte(CP_UTF8, 0x1, lone.data(), 1, text, 2, nullptr, nullptr), ERROR_INVALID_FLAGS},
        {WideCharToMultiByte(CP_UTF8, 0, Units({0x5F20}).data(), 1, text, 2, nullptr, nullptr),
         ERROR_INSUFFICIENT_BUFFER},
        {MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), ERROR_INSUFFICIENT_BUFFER},
        {MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 2), ERROR_INVALID_PARAMETER},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT_EQ(cases[i].result, 0) << i;
    }
    // Each error as it is left by its own call.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 2, text, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Wine takes a used-default flag with UTF-8 and converts.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone.data(), 1, text, 8, nullptr, &used), 1);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0x1, lone.data(), 1, text, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // 0x5F20 needs three bytes and two are offered; likewise "abc" needs three units in the next
    // call and has two.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, Units({0x5F20}).data(), 1, text, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(lstrlenW(nullptr), 0);
    // The count is in code units, so the unpaired surrogate counts as one.
    EXPECT_EQ(lstrlenW(lone.c_str()), 2);
}

} // namespace
