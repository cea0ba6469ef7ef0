// POSIX stand-in: UTF-16 text to and from little-endian bytes.
#include "platform/posix/text/utf16le.h"

namespace vandrel::posix {

// Shifts and masks put the low byte first whatever the byte order of the host: 0x20AC becomes AC
// 20. No NUL is added.
std::string utf16le_bytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::u16string utf16le_units(std::string_view bytes) {
    // Halving rounds down, so five bytes give two units and the loop reads only bytes 0 to 3.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = utf16le_unit(reinterpret_cast<const unsigned char*>(bytes.data()) + 2 * i);
    }
    return units;
}

} // namespace vandrel::posix
