// UTF-16 and UTF-8 conversion and case-insensitive comparison for the inventory's texts.
#include "inventory/wide_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vandrel::inventory {
namespace {

// Converts between UTF-16 and UTF-8 one code point at a time, and compares UTF-16 text by folding
// one unit at a time. FromUtf8 lets decode_utf8 advance a shared position and hands each result to
// append_utf16, while ToUtf8 joins surrogate pairs itself before calling append_utf8. Malformed
// input does not stop a conversion: U+FFFD goes out and the loop carries on. The comparisons rest
// on LowerChar, which maps one unit to one unit, so lengths and offsets survive folding.
constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a scalar value, since nothing here refuses a surrogate; ToUtf8 replaces unpaired ones
// first. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(WideString& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<WCHAR>(code);
    } else {
        // Taking off 0x10000 leaves twenty bits, ten for each half: U+1F600 becomes 0xF600, which
        // gives D83D and DE00.
        code -= 0x10000;
        out += static_cast<WCHAR>(0xD800 + (code >> 10));
        out += static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
    }
}

// The code point of the UTF-8 sequence at text[at], or U+FFFD; at moves past what was used.
char32_t decode_utf8(const std::string& text, std::size_t& at) {
    // Needs at < text.size(). The lead byte is used up whatever it is, so the caller's loop moves
    // on even after a bad one.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    std::size_t extra = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1Fu, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0Fu, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07u, lowest = 0x10000;
    } else {
        return kReplacement;
    }
    for (std::size_t i = 0; i < extra; ++i) {
        // The byte that breaks a sequence is not used up and is decoded afresh: E2 82 41 gives one
        // U+FFFD, then "A".
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    }
    // The lowest bound catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80, so it
    // does not pass as a slash.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    return code;
}

} // namespace

std::string ToUtf8(const WideString& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[i]));
        if (is_high_surrogate(unit) && i + 1 < text.size() &&
            is_low_surrogate(static_cast<std::uint16_t>(text[i + 1]))) {
            const auto low = static_cast<char32_t>(static_cast<std::uint16_t>(text[++i]));
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

WideString FromUtf8(const std::string& text) {
    WideString out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) append_utf16(out, decode_utf8(text, at));
    return out;
}

WCHAR LowerChar(WCHAR c) {
    const auto unit = static_cast<std::uint16_t>(c);
    if (unit >= 'A' && unit <= 'Z') return static_cast<WCHAR>(unit + 32);
    if (unit < 0xC0) return c;
    // Latin-1 capitals, except the multiplication sign.
    if (unit <= 0xDE && unit != 0xD7) return static_cast<WCHAR>(unit + 32);
    // Latin Extended-A pairs capital/small, except the few that break the pattern.
    if (unit >= 0x100 && unit <= 0x137 && unit % 2 == 0) return static_cast<WCHAR>(unit + 1);
    // In this stretch the capitals are the odd units, so 0x141 becomes 0x142; from 0x14A on they
    // are even again.
    if (unit >= 0x139 && unit <= 0x148 && unit % 2 == 1) return static_cast<WCHAR>(unit + 1);
    if (unit >= 0x14A && unit <= 0x177 && unit % 2 == 0) return static_cast<WCHAR>(unit + 1);
    if (unit >= 0x391 && unit <= 0x3AB && unit != 0x3A2) return static_cast<WCHAR>(unit + 32);  // Greek
    if (unit >= 0x410 && unit <= 0x42F) return static_cast<WCHAR>(unit + 32);                    // Cyrillic
    // These capitals stand 80 below their small forms, not 32: 0x401 becomes 0x451.
    if (unit >= 0x400 && unit <= 0x40F) return static_cast<WCHAR>(unit + 80);
    return c;
}

WideString ToLower(const WideString& text) {
    WideString lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerChar);
    return lower;
}

bool EqualsNoCase(const WideString& left, const WideString& right) {
    // The sizes are compared first because std::equal takes no end for right and would read past a
    // shorter one.
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](WCHAR a, WCHAR b) { return LowerChar(a) == LowerChar(b); });
}

bool StartsWithNoCase(const WideString& text, const WideString& prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const WideString& text, const WideString& suffix) {
    // The size test has to come first: with a longer suffix the unsigned subtraction would wrap
    // round.
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsLower(const WideString& text, const WideString& lower_needle) {
    // Only text is folded, so a needle holding a capital such as "A" is not found; an empty needle
    // is found in every text.
    return ToLower(text).find(lower_needle) != WideString::npos;
}

WideView TrimView(WideView text) {
    auto blank = [](WCHAR c) { return c == ' ' || (c >= 9 && c <= 13); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

WideString Trim(const WideString& text) { return WideString(TrimView(text)); }

namespace {

bool same_unit(WCHAR unit, char ascii) { return unit == static_cast<WCHAR>(static_cast<unsigned char>(ascii)); }

} // namespace

bool EqualsAscii(WideView text, std::string_view ascii) {
    return text.size() == ascii.size() && std::equal(text.begin(), text.end(), ascii.begin(), same_unit);
}

bool HoldsAscii(WideView text, std::string_view ascii) {
    return std::search(text.begin(), text.end(), ascii.begin(), ascii.end(), same_unit) != text.end();
}

} // namespace vandrel::inventory
