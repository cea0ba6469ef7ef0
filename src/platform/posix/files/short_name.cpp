// POSIX stand-in: validity test and generation of 8.3 names.
#include "platform/posix/files/short_name.h"

#include <cstring>

namespace vandrel::posix {
namespace {

// The characters an 8.3 name may hold besides letters and digits.
bool is_short_name_char(char16_t unit) {
    if (unit >= 0x80) return false;
    const char c = static_cast<char>(unit);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool all_short_name_chars(std::u16string_view part) {
    for (char16_t unit : part) {
        if (!is_short_name_char(unit)) return false;
    }
    return true;
}

// Up to limit characters of part: short-name characters kept, spaces and dots
// dropped, anything else written as '_'.
std::string short_part(std::u16string_view part, std::size_t limit) {
    std::string out;
    for (char16_t unit : part) {
        if (out.size() == limit) break;
        if (unit == u' ' || unit == u'.') continue;
        out += is_short_name_char(unit) ? static_cast<char>(unit) : '_';
    }
    return out;
}

} // namespace

bool is_valid_short_name(std::u16string_view name) {
    const std::size_t dot = name.find(u'.');
    const std::u16string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > 8 || !all_short_name_chars(base)) return false;
    if (dot == std::u16string_view::npos) return true;
    const std::u16string_view extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= 3 && all_short_name_chars(extension);
}

std::string make_short_name(std::u16string_view folded_name, std::uint32_t salt) {
    // FNV-1a over the units and the salt.
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (value >> (8 * i)) & 0xFFu;
            hash *= 16777619u;
        }
    };
    for (char16_t unit : folded_name) mix(unit);
    mix(salt);

    const std::size_t dot = folded_name.rfind(u'.');
    const bool has_extension = dot != std::u16string_view::npos && dot > 0;
    std::string base = short_part(has_extension ? folded_name.substr(0, dot) : folded_name, 4);
    if (base.empty()) base = "_";
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    if (salt < kHashedSalts) {
        name = base + '~';
        for (int i = 0; i < 3; ++i) {
            name += kDigits[hash % 36];
            hash /= 36;
        }
    } else {
        // Past the hashed names, '~' and seven digits counting up: every salt a
        // new name, so a folder of any size gets through.
        std::uint32_t count = salt - kHashedSalts;
        name = "~0000000";
        for (std::size_t i = name.size() - 1; i > 0 && count > 0; --i) {
            name[i] = kDigits[count % 36];
            count /= 36;
        }
    }
    if (has_extension) {
        const std::string extension = short_part(folded_name.substr(dot + 1), 3);
        if (!extension.empty()) name += '.' + extension;
    }
    return name;
}

} // namespace vandrel::posix
