// POSIX stand-in: eight bytes of a registry file's text looked at in one word, for the scans
// of key names and value text.
#ifndef VANDREL_POSIX_REGISTRY_TEXT_WORDS_H
#define VANDREL_POSIX_REGISTRY_TEXT_WORDS_H

#include <cstdint>

namespace vandrel::posix::reg {

// Whether the first byte of the text is the lowest of a word read from it, so that the
// lowest set bit of a byte mask tells the first such byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Bit 7 of every byte.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Bit 7 of each byte of word that equals c (exactly: no carries between bytes).
inline std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
    const std::uint64_t v = word ^ (0x0101010101010101ULL * c);
    return ~(((v & ~kHighBits) + ~kHighBits) | v) & kHighBits;
}

// Bit 7 of each byte of word that is a backslash.
inline std::uint64_t backslash_bytes(std::uint64_t word) { return bytes_equal(word, '\\'); }

} // namespace vandrel::posix::reg

#endif
