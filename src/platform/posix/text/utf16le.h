// POSIX stand-in: UTF-16 text as little-endian bytes, the form registry data and resources hold it in.
#ifndef VANDREL_POSIX_UTF16LE_H
#define VANDREL_POSIX_UTF16LE_H

#include <string>
#include <string_view>

namespace vandrel::posix {

std::string utf16le_bytes(std::u16string_view text);
// Whole units only: an odd last byte is left out.
std::u16string utf16le_units(std::string_view bytes);
// The unit at a byte position.
inline char16_t utf16le_unit(const unsigned char* at) { return static_cast<char16_t>(at[0] | at[1] << 8); }

} // namespace vandrel::posix

#endif
