// POSIX stand-in: 8.3 names, as the file system of Windows gives every long name a short one.
#ifndef VANDREL_POSIX_SHORT_NAME_H
#define VANDREL_POSIX_SHORT_NAME_H

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::posix {

// True when the name is a valid 8.3 name: one to eight characters, then
// optionally a dot and one to three, all of them ASCII characters that 8.3
// names allow (either letter case).
bool is_valid_short_name(std::u16string_view name);

// A candidate short name for a long name: up to four characters of its base,
// '~', three characters of a hash of the upper-cased name and the salt, then
// up to three characters of its extension; upper case, always valid 8.3.
// From this salt on the names are '~' and a count, distinct for every salt.
constexpr std::uint32_t kHashedSalts = 4096;
std::string make_short_name(std::u16string_view folded_name, std::uint32_t salt);

} // namespace vandrel::posix

#endif
