// POSIX stand-in: simple one-to-one upper-case mapping of UTF-16 units, independent of the host's locale.
#include "platform/posix/text/case_fold.h"

#include <cstdint>
#include <vector>

namespace vandrel::posix {
namespace {

bool in(char16_t unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }

// Blocks where upper and lower case alternate: the upper case one sits on
// even units (even_upper) or on odd units.
char16_t alternating(char16_t unit, bool even_upper) {
    const bool even = (unit & 1u) == 0;
    if (even_upper) return even ? unit : static_cast<char16_t>(unit - 1);
    return even ? static_cast<char16_t>(unit - 1) : unit;
}

} // namespace

char16_t fold_upper(char16_t unit) {
    if (unit < 0x80) return in(unit, u'a', u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    if (in(unit, 0xE0, 0xFE) && unit != 0xF7) return static_cast<char16_t>(unit - 0x20);
    if (unit == 0xFF) return 0x178;
    if (unit == 0xB5) return 0x39C;
    // Latin Extended-A; U+0130, U+0131 and U+0138 have no simple partner.
    if (in(unit, 0x100, 0x12F) || in(unit, 0x132, 0x137) || in(unit, 0x14A, 0x177)) return alternating(unit, true);
    if (in(unit, 0x139, 0x148) || in(unit, 0x179, 0x17E)) return alternating(unit, false);
    // Latin Extended-B, the regular stretches.
    if (in(unit, 0x1CD, 0x1DC)) return alternating(unit, false);
    if (in(unit, 0x1DE, 0x1EF) || in(unit, 0x1F8, 0x21F) || in(unit, 0x222, 0x233)) return alternating(unit, true);
    // Greek.
    if (unit == 0x3AC) return 0x386;
    if (in(unit, 0x3AD, 0x3AF)) return static_cast<char16_t>(unit - 0x25);
    if (in(unit, 0x3B1, 0x3CB)) return unit == 0x3C2 ? char16_t{0x3A3} : static_cast<char16_t>(unit - 0x20);
    if (unit == 0x3CC) return 0x38C;
    if (in(unit, 0x3CD, 0x3CE)) return static_cast<char16_t>(unit - 0x3F);
    // Cyrillic.
    if (in(unit, 0x430, 0x44F)) return static_cast<char16_t>(unit - 0x20);
    if (in(unit, 0x450, 0x45F)) return static_cast<char16_t>(unit - 0x50);
    if (in(unit, 0x460, 0x481) || in(unit, 0x48A, 0x4BF) || in(unit, 0x4D0, 0x52F)) return alternating(unit, true);
    if (in(unit, 0x4C1, 0x4CE)) return alternating(unit, false);
    if (unit == 0x4CF) return 0x4C0;
    // Armenian.
    if (in(unit, 0x561, 0x586)) return static_cast<char16_t>(unit - 0x30);
    // Latin Extended Additional.
    if (in(unit, 0x1E00, 0x1E95) || in(unit, 0x1EA0, 0x1EFF)) return alternating(unit, true);
    // Circled and full-width Latin letters.
    if (in(unit, 0x24D0, 0x24E9)) return static_cast<char16_t>(unit - 0x1A);
    if (in(unit, 0xFF41, 0xFF5A)) return static_cast<char16_t>(unit - 0x20);
    return unit;
}

char16_t fold_lower(char16_t unit) {
    if (unit < 0x80) return in(unit, u'A', u'Z') ? static_cast<char16_t>(unit + 0x20) : unit;
    // The inverse of fold_upper; where two units share an upper case (U+00B5 and U+03BC,
    // U+03C2 and U+03C3) the later one, the letter's ordinary form, is the lower case.
    // Only the stretches that hold the upper cases of the cased blocks are mapped (the test
    // of this map checks every unit), in a table made the first time a unit past ASCII is
    // folded: a few pages' worth rather than one entry for each of the 65536 units.
    struct Stretch {
        std::uint32_t first, end;
    };
    static constexpr Stretch kUppers[] = {{0x80, 0x590}, {0x1E00, 0x1F00}, {0x24B6, 0x24EA}, {0xFF21, 0xFF5B}};
    static constexpr std::uint32_t kCased[][2] = {{0x80, 0x590}, {0x1E00, 0x1F00}, {0x24D0, 0x24EA}, {0xFF41, 0xFF5B}};
    // Where a unit stands in the table, or -1 outside the stretches.
    static constexpr auto slot_of = [](std::uint32_t u) {
        std::int32_t offset = 0;
        for (const Stretch& stretch : kUppers) {
            if (u < stretch.first) return -1;
            if (u < stretch.end) return offset + static_cast<std::int32_t>(u - stretch.first);
            offset += static_cast<std::int32_t>(stretch.end - stretch.first);
        }
        return -1;
    };
    static const std::vector<char16_t> lower = [] {
        std::vector<char16_t> table;
        for (const Stretch& stretch : kUppers) {
            for (std::uint32_t u = stretch.first; u < stretch.end; ++u) table.push_back(static_cast<char16_t>(u));
        }
        for (const auto& block : kCased) {
            for (std::uint32_t u = block[0]; u < block[1]; ++u) {
                const char16_t upper = fold_upper(static_cast<char16_t>(u));
                const std::int32_t slot = slot_of(upper);
                if (upper != u && slot >= 0) table[static_cast<std::size_t>(slot)] = static_cast<char16_t>(u);
            }
        }
        return table;
    }();
    const std::int32_t slot = slot_of(unit);
    return slot < 0 ? unit : lower[static_cast<std::size_t>(slot)];
}

std::u16string fold_upper(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) unit = fold_upper(unit);
    return folded;
}

} // namespace vandrel::posix
