// KString formatting: the length estimate, where the scratch block lives, and
// the formatted text, which is whole also when the estimate falls short.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/format_estimate.h"
#include "support/kstring.h"

namespace {

using vandrel::detail::EstimateFormatLength;
using vandrel::detail::FormatBlockOnStack;

// Passes its arguments on as a va_list, so tests can call the estimate like printf. The result is
// an int that can be negative or saturated, not a checked length.
int Estimate(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int estimate = EstimateFormatLength(format, args);
    va_end(args);
    return estimate;
}

// Starts from a text that is not empty, so anything FormatArgs failed to replace would show in the
// result.
KString Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KString text("former text");
    text.FormatArgs(format, args);
    va_end(args);
    return text;
}

// What the runtime's formatter itself gives with ample room.
std::string Reference(const char* format, ...) {
    // Far more than the callers need: the longest, -DBL_MAX with %f, takes a sign, 309 digits, the
    // point and 6 decimals, 317 characters.
    std::vector<char> buffer(8192);
    va_list args;
    va_start(args, format);
    const int length = _vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    EXPECT_GE(length, 0);
    // Strictly less, so that the NUL fits too. A C99 formatter returns the full length even when
    // it cuts the text, so a check for a negative result alone would not notice.
    EXPECT_LT(length, static_cast<int>(buffer.size()));
    return std::string(buffer.data());
}

TEST(KStringFormatTest, LibraryFormats) {
    // Four letters plus a flat 32 for an integer, whatever its value: 36 for 0 and for INT_MIN
    // alike.
    EXPECT_EQ(Estimate("Path%d", 0), 36);
    EXPECT_EQ(Estimate("Path%d", INT_MIN), 36);
    EXPECT_STREQ(Formatted("Path%d", 0), "Path0");
    EXPECT_STREQ(Formatted("Path%d", 10), "Path10");

    const char* company = "\\StringFileInfo\\%04x%04x\\CompanyName";
    // The plain text is 16 + 12 = 28 characters and each number counts 32, so 28 + 64 = 92. The
    // real text needs only 4 digits per number: 28 + 8 = 36.
    EXPECT_EQ(Estimate(company, 0x409, 0x4b0), 92);
    EXPECT_STREQ(Formatted(company, 0x409, 0x4b0), "\\StringFileInfo\\040904b0\\CompanyName");
    EXPECT_EQ(std::string(Formatted(company, 0x409, 0x4b0)).size(), 36u);
}

TEST(KStringFormatTest, SubKeyNameCrossesFromStackToHeap) {
    struct Case { std::size_t name_length; int estimate; bool on_stack; };
    // "\Main" adds 5 to the name. An empty name counts as 1, hence 6 for lengths 0 and 1 alike.
    // 1010 + 5 = 1015 is the last estimate on the stack; one more letter moves the block to the
    // heap.
    const Case cases[] = {{0, 6, true}, {1, 6, true}, {1010, 1015, true}, {1011, 1016, false}, {5000, 5005, false}};
    for (const Case& c : cases) {
        const std::string name(c.name_length, 'k');
        const int estimate = Estimate("%s\\Main", name.c_str());
        EXPECT_EQ(estimate, c.estimate) << c.name_length;
        EXPECT_EQ(FormatBlockOnStack(estimate), c.on_stack) << c.name_length;
        EXPECT_EQ(std::string(Formatted("%s\\Main", name.c_str())), name + "\\Main") << c.name_length;
    }
    // A null string counts 6, the length of "(null)", so 6 + 5 = 11.
    EXPECT_EQ(Estimate("%s\\Main", static_cast<const char*>(nullptr)), 11);
}

TEST(KStringFormatTest, BlockPlacementAtItsLimits) {
    struct Case { int estimate; bool on_stack; };
    // Negative estimates belong on the stack, down to INT_MIN, and INT_MAX on the heap. Both ends
    // matter because an int sum of estimate and overhead could overflow there.
    const Case cases[] = {{0, true}, {1015, true}, {1016, false}, {INT_MAX, false}, {-1, true}, {-9, true},
                          {-10, true}, {INT_MIN, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatBlockOnStack(c.estimate), c.on_stack) << c.estimate;
    }
}

TEST(KStringFormatTest, EstimatesOfConversions) {
    int count = 0;
    EXPECT_EQ(Estimate(""), 0);
    EXPECT_EQ(Estimate("abc"), 3);
    EXPECT_EQ(Estimate("%%"), 1);
    // Three digits and one percent sign make 4; the integer adds its 32.
    EXPECT_EQ(Estimate("100%%%d", 1), 4 + 32);
    EXPECT_EQ(Estimate("%s", ""), 1);
    EXPECT_EQ(Estimate("%s", static_cast<const char*>(nullptr)), 6);
    // The width raises the count when the text is shorter: 5 instead of 2.
    EXPECT_EQ(Estimate("%5s", "ab"), 5);
    EXPECT_EQ(Estimate("%.2s", "abcd"), 2);
    EXPECT_EQ(Estimate("%10.3s", "abcdef"), 3); // the precision caps the width too
    EXPECT_EQ(Estimate("%hs", "abcd"), 4);
    EXPECT_EQ(Estimate("%hS", "abcd"), 4);
    EXPECT_EQ(Estimate("%S", L"abc"), 3);
    EXPECT_EQ(Estimate("%ls", L"abc"), 3);
    EXPECT_EQ(Estimate("%lS", L""), 1);
    EXPECT_EQ(Estimate("%ls", static_cast<const wchar_t*>(nullptr)), 6);
    // A character counts 2, not 1. A width of 5 raises that to 5 and a precision of 1 lowers it to
    // 1.
    EXPECT_EQ(Estimate("%c", 'x'), 2);
    EXPECT_EQ(Estimate("%5c", 'x'), 5);
    EXPECT_EQ(Estimate("%.1c", 'x'), 1);
    EXPECT_EQ(Estimate("%lc", 'x'), 2);
    // Each # adds 2 for a prefix, so two of them give 32 + 4 = 36, though the formatter writes one
    // prefix.
    EXPECT_EQ(Estimate("%#x", 1), 34);
    EXPECT_EQ(Estimate("%# #x", 1), 36);
    // A number counts the larger of its flat amount and width plus precision: 40 + 0, 20 + 20, and
    // 200 + 10 for the %f below.
    EXPECT_EQ(Estimate("%40d", 1), 40);
    EXPECT_EQ(Estimate("%20.20u", 1u), 40);
    EXPECT_EQ(Estimate("%.0s", "abc"), 3); // a precision of 0 is none
    EXPECT_EQ(Estimate("%p", &count), 32);
    EXPECT_EQ(Estimate("%200.10f", 1.0), 210);
    // %n takes its pointer and counts nothing; had the pointer not been taken, %s would read it as
    // its text.
    EXPECT_EQ(Estimate("%n%s", &count, "abc"), 3);
    EXPECT_EQ(Estimate("\x82\xa0"), 2); // a double-byte character, or two bytes: 2
}

TEST(KStringFormatTest, ArgumentCursorFollowsTheFormatter) {
    // The star takes 40 and the conversion takes 7, so that %s reaches "abc": 40 + 3 = 43. Were
    // the star not to consume its argument, %s would treat the 7 as a pointer.
    EXPECT_EQ(Estimate("%*d%s", 40, 7, "abc"), 43);
    EXPECT_EQ(Estimate("%-*s|", 10, "ab"), 11);
    // Width 8 raises the count and precision 3 then caps it at 3; "xyz" adds 3 more.
    EXPECT_EQ(Estimate("%*.*s%s", 8, 3, "abcdef", "xyz"), 6);
    EXPECT_EQ(Estimate("%.*s%s", 2, "abcdef", "xyz"), 5);
    EXPECT_EQ(Estimate("%c%s", 'c', "abcd"), 6);
    EXPECT_EQ(Estimate("%ld%s", 5L, "abcd"), 36);
    EXPECT_EQ(Estimate("%hd%s", static_cast<short>(5), "abcd"), 36);
    EXPECT_EQ(Estimate("%p%s", static_cast<void*>(nullptr), "abcd"), 36);
    // A floating-point number counts 128, plus 4 for "abcd". A long double may take more room in
    // the argument list than a double, so the walk has to step over the right size.
    EXPECT_EQ(Estimate("%Lf%s", 1.5L, "abcd"), 132);
    for (const char* format : {"%e%s", "%E%s", "%f%s", "%g%s", "%G%s", "%lf%s"}) {
        EXPECT_EQ(Estimate(format, 1.5, "abcd"), 132) << format;
        // 128 + 6: the null pointer is recognised only if the walk has passed exactly one double.
        EXPECT_EQ(Estimate(format, 1.5, static_cast<const char*>(nullptr)), 134) << format;
    }
}

TEST(KStringFormatTest, UnknownConversionsStopMeasuring) {
    // Unknown to the walk, they count 0 and take nothing; the strings after
    // them are not read through an argument of another type.
    EXPECT_EQ(Estimate("%I64d", 5LL), 3);
    // The conversion ends at the second l, which leaves d as a plain character counting 1. In the
    // next case the string is not measured and counts 1, as an empty one would: 1 + 1 = 2.
    EXPECT_EQ(Estimate("%lld", 5LL), 1);
    EXPECT_EQ(Estimate("%lld%s", 1LL, "abcdef"), 2);
    EXPECT_EQ(Estimate("%a%s", 1.0, "abcdef"), 1);
    // "%5%" counts 0 but does not stop the measuring, so "abcd" still gives its 4.
    EXPECT_EQ(Estimate("%5%%s", "abcd"), 4); // takes no argument on any formatter
}

TEST(KStringFormatTest, WalkEndsAtTheTerminatingNul) {
    // An unfinished conversion adds nothing for itself, but a # counts its 2 as soon as it is
    // read: "abc%#" gives 3 + 2.
    const struct { const char* format; int estimate; } cases[] = {
        {"abc%", 3}, {"abc%-5", 3}, {"abc%#", 5}, {"%5.3", 0}, {"%l", 0}, {"ab%.", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Estimate(c.format, 1, 2), c.estimate) << c.format;
    }
}

TEST(KStringFormatTest, HugeWidthsSaturateTheEstimate) {
    // Width, precision and running total can each pass INT_MAX; the sum must stop there and not
    // wrap to a negative number.
    EXPECT_EQ(Estimate("%2147483647d", 1), INT_MAX);
    EXPECT_EQ(Estimate("%2147483647.2147483647d%2147483647d", 1, 2), INT_MAX);
    // A negative precision caps the count like any other, so the estimate itself becomes INT_MIN.
    EXPECT_EQ(Estimate("%.*s", INT_MIN, "abc"), INT_MIN);
}

TEST(KStringFormatTest, TextOfSimpleConversions) {
    struct Case { std::string text; std::string expected; };
    const Case cases[] = {
        {std::string(Formatted("")), ""},
        {std::string(Formatted("%%")), "%"},
        {std::string(Formatted("%5s|", "ab")), "   ab|"},
        {std::string(Formatted("%.2s|", "abcd")), "ab|"},
        {std::string(Formatted("%*d|%s", 4, 7, "x")), "   7|x"},
        {std::string(Formatted("%.*s%s", 2, "abcdef", "xyz")), "abxyz"},
        // The runtime's own printf: msvcrt writes three exponent digits, C99 two.
#ifdef _WIN32
        {std::string(Formatted("%e|%s", 1.5, "x")), "1.500000e+000|x"},
        {std::string(Formatted("%E", 1e-7)), "1.000000E-007"},
#else
        {std::string(Formatted("%e|%s", 1.5, "x")), "1.500000e+00|x"},
        {std::string(Formatted("%E", 1e-7)), "1.000000E-07"},
#endif
        {std::string(Formatted("%g|%s", 0.25, "x")), "0.25|x"},
        {std::string(Formatted("%#x", 255)), "0xff"},
        {std::string(Formatted("%ls|%S", L"wide", L"text")), "wide|text"},
        {std::string(Formatted("%hs|%C", "narrow", 'W')), "narrow|W"},
        {std::string(Formatted("%s", static_cast<const char*>(nullptr))), "(null)"},
        {std::string(Formatted("a%cb", 0)), "a"}, // the text ends at the first NUL
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
    KString text("former");
    // An empty format must clear the former text, not leave it standing.
    text.Format("");
    EXPECT_TRUE(text.IsEmpty());
}

TEST(KStringFormatTest, ShortEstimatesStillGiveTheWholeText) {
    // Each of these outgrows its estimate; the text is the formatter's whole output.
    const std::string huge = Formatted("%f", 1e300).operator const char*();
    EXPECT_GT(Estimate("%f", 1e300), 0);
    // 301 digits before the point, the point and 6 decimals: 308, well over the 128 that %f
    // counts.
    EXPECT_EQ(huge.size(), 308u);
    EXPECT_EQ(huge, Reference("%f", 1e300));
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
    EXPECT_EQ(std::string(Formatted("%f", -DBL_MAX)), Reference("%f", -DBL_MAX));

    // The estimate is 1, for the d alone, while the text has 19 digits.
    EXPECT_STREQ(Formatted("%lld", 1234567890123456789LL), "1234567890123456789");
    EXPECT_STREQ(Formatted("%lld|%s", 1234567890123456789LL, "tail"), "1234567890123456789|tail");
    // Compared with the runtime's own output because what I64 means depends on the runtime.
    EXPECT_EQ(std::string(Formatted("%I64d", 1234567890123456789LL)), Reference("%I64d", 1234567890123456789LL));

    // The precision caps the estimate at 3, plus 1 for the bar, but the formatter still pads to
    // the width: 3 + 17 + 1 = 21 characters.
    EXPECT_EQ(Estimate("%-20.3ls|", L"abcdef"), 4);
    EXPECT_EQ(std::string(Formatted("%-20.3ls|", L"abcdef")), "abc" + std::string(17, ' ') + "|");
    EXPECT_EQ(std::string(Formatted("%10.3s", "abcdef")), "       abc");
    // A negative width from a star means left-aligned in 8 columns.
    EXPECT_EQ(std::string(Formatted("%*s|", -8, "ab")), "ab      |");
    // To the estimate -1 is a cap; to the formatter a negative precision counts as none given, so
    // the whole string is written.
    EXPECT_EQ(Estimate("%.*s", -1, "abcdef"), -1);
    EXPECT_EQ(std::string(Formatted("%.*s", -1, "abcdef")), "abcdef");
    // The sign comes on top of the 40 digits the precision asks for: 41 characters.
    EXPECT_EQ(std::string(Formatted("%+.40d", 7)), "+" + std::string(39, '0') + "7");

    const std::string long_name(3000, 'n');
    EXPECT_EQ(std::string(Formatted("%s%s", long_name.c_str(), long_name.c_str())), long_name + long_name);
    EXPECT_EQ(std::string(Formatted("%2000d|%s", 5, "x")), std::string(1999, ' ') + "5|x");
}

} // namespace
