// POSIX stand-in: Windows-1252 <-> UTF-16 <-> UTF-8, as the ANSI functions of Windows convert.
#include "platform/posix/text/codepage.h"

#include <array>

namespace vandrel::posix {
namespace {

// 0x80..0x9F of Windows-1252; the undefined bytes map to themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The reverse of ansi_to_utf16_unit: units that keep their number come back as they are, any other
// is searched for in the table and its index gives the byte. 0x20AC at index 0 becomes 0x80. Unit
// 0x0080 is not in the table, so it has no byte.
std::optional<unsigned char> unit_to_ansi(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<unsigned char>(unit);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// Writes c without checking it, so the caller must replace lone surrogates first, as utf16_to_utf8
// does. For example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

char16_t ansi_to_utf16_unit(unsigned char byte) {
    // The bounds keep the index within 0..31: byte 0x9F reads the last entry, 0x0178.
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return static_cast<char16_t>(byte);
}

std::u16string ansi_to_utf16(std::string_view ansi) {
    std::u16string wide;
    wide.reserve(ansi.size());
    for (char c : ansi) {
        wide += ansi_to_utf16_unit(static_cast<unsigned char>(c));
    }
    return wide;
}

std::string utf16_to_ansi(std::u16string_view wide) {
    std::string ansi;
    ansi.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // A high surrogate with no low one after it falls through to unit_to_ansi, which has no
        // byte for it, so it also costs one '?'.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000) {
            ++i; // a surrogate pair is one character, shown as one '?'
            ansi += '?';
            continue;
        }
        const auto byte = unit_to_ansi(unit);
        ansi += byte ? static_cast<char>(*byte) : '?';
    }
    return ansi;
}

std::optional<std::string> utf16_to_ansi_exact(std::u16string_view wide) {
    std::string ansi;
    ansi.reserve(wide.size());
    // Surrogate pairs need no case of their own: neither half has a byte, so the first one refuses
    // the whole text.
    for (char16_t unit : wide) {
        const auto byte = unit_to_ansi(unit);
        if (!byte) {
            return std::nullopt;
        }
        ansi += static_cast<char>(*byte);
    }
    return ansi;
}

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i) {
    // The caller must ensure i < text.size(). The lead byte is consumed whatever follows, so a
    // loop over decode_utf8 moves forward even on invalid input.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the first trail byte
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end in the last branch along
    // with stray trail bytes and leads from 0xF5 up.
    if (lead >= 0xC2 && lead < 0xE0) {
        extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        extra = 2, c = lead & 0x0F;
        // After 0xE0 a trail byte below 0xA0 would spell a code point under 0x800; after 0xED one
        // above 0x9F would reach the surrogates at 0xD800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        extra = 3, c = lead & 0x07;
        // After 0xF0 a trail byte below 0x90 would stay under 0x10000; after 0xF4 one above 0x8F
        // would pass 0x10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return std::nullopt;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(text[i]);
        // The byte that is no trail byte is left unread, to be decoded as the next lead: E2 82 41
        // gives one failure and then 'A'.
        if (trail < 0x80 || trail > 0xBF) return std::nullopt;
        if (trail < low || trail > high) {
            ++i; // a trail byte that makes the sequence overlong, a surrogate or too large goes with it, as in Wine
            return std::nullopt;
        }
        // Only the first trail byte has a narrowed range; the later ones may be anything from 0x80
        // to 0xBF.
        low = 0x80, high = 0xBF;
        c = (c << 6) | (trail & 0x3F);
        ++i;
    }
    return c;
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // The 20 bits left are split in two halves of 10: 0x1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

std::u16string utf8_to_utf16_replacing(std::string_view utf8, bool& invalid) {
    std::u16string wide;
    // The byte count is enough: a four-byte sequence makes two units, and an invalid one uses up
    // at least one byte for its single U+FFFD.
    wide.reserve(utf8.size());
    invalid = false;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = decode_utf8(utf8, i);
        if (!c) invalid = true;
        append_utf16(wide, c ? *c : 0xFFFD);
    }
    return wide;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8) {
    bool invalid = false;
    std::u16string wide = utf8_to_utf16_replacing(utf8, invalid);
    // The flag decides, not the text, so a U+FFFD properly encoded in the input is accepted.
    if (invalid) return std::nullopt;
    return wide;
}

std::string utf16_to_utf8(std::u16string_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            // Undoes the split of append_utf16: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        append_utf8(utf8, c);
    }
    return utf8;
}

std::optional<std::string> utf8_to_ansi_exact(std::string_view utf8) {
    const auto wide = utf8_to_utf16(utf8);
    if (!wide) {
        return std::nullopt;
    }
    return utf16_to_ansi_exact(*wide);
}

} // namespace vandrel::posix
