// The one case map of the POSIX layer: upper and lower case are partners both ways,
// and the registry, the file names and the version resource keys all use it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/posix/text/case_fold.h"

namespace {

using vandrel::posix::fold_lower;
using vandrel::posix::fold_upper;

TEST(CaseFold, UpperAndLowerArePartners) {
    const std::pair<char16_t, char16_t> pairs[] = {
        {u'A', u'a'},     {0xC4, 0xE4},     {0x178, 0xFF},    {0x100, 0x101},   {0x139, 0x13A},
        {0x391, 0x3B1},   {0x3A3, 0x3C3},   {0x39C, 0x3BC},   {0x401, 0x451},   {0x410, 0x430},
        {0x531, 0x561},   {0x1E00, 0x1E01}, {0x24B6, 0x24D0}, {0xFF21, 0xFF41},
    };
    for (const auto& [upper, lower] : pairs) {
        EXPECT_EQ(fold_upper(lower), upper) << std::hex << lower;
        EXPECT_EQ(fold_lower(upper), lower) << std::hex << upper;
        EXPECT_EQ(fold_lower(lower), lower) << std::hex << lower;
    }
    // Units that share an upper case keep their own lower form.
    EXPECT_EQ(fold_upper(0x3C2), 0x3A3);
    EXPECT_EQ(fold_lower(0x3C2), 0x3C2);
    EXPECT_EQ(fold_lower(0xB5), 0xB5);
    // No case at all.
    for (char16_t unit : {u'_', u'1', char16_t{0x5F20}, char16_t{0xD800}}) {
        EXPECT_EQ(fold_lower(unit), unit);
        EXPECT_EQ(fold_upper(unit), unit);
    }
}

// The lower-case map is the inverse of the upper-case one over every unit: where several
// units share an upper case, the last of them is its lower case.
TEST(CaseFold, LowerIsTheInverseOfUpperForEveryUnit) {
    std::vector<char16_t> expected(0x10000);
    for (std::uint32_t u = 0; u < 0x10000; ++u) expected[u] = static_cast<char16_t>(u);
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        const char16_t upper = fold_upper(static_cast<char16_t>(u));
        if (upper != u) expected[upper] = static_cast<char16_t>(u);
    }
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        ASSERT_EQ(fold_lower(static_cast<char16_t>(u)), expected[u]) << std::hex << u;
    }
}

} // namespace
