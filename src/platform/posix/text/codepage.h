// POSIX stand-in: text conversions between the ANSI code page (Windows-1252), UTF-16 and UTF-8.
#ifndef VANDREL_POSIX_CODEPAGE_H
#define VANDREL_POSIX_CODEPAGE_H

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::posix {

// Every byte maps to one UTF-16 unit, the five bytes Windows-1252 leaves
// undefined to the C1 controls of the same number, as Windows maps them.
char16_t ansi_to_utf16_unit(unsigned char byte);
std::u16string ansi_to_utf16(std::string_view ansi);

// Units the code page cannot spell become '?', as the ANSI API shows them.
std::string utf16_to_ansi(std::u16string_view wide);
// The ANSI spelling only when every unit has one.
std::optional<std::string> utf16_to_ansi_exact(std::u16string_view wide);

// One UTF-8 sequence at text[i]: its code point, i past it. Invalid, overlong, surrogate
// and cut-off sequences give nullopt with i past the lead byte and the trail bytes read up to
// the one that spoilt the sequence (that one too when it is a trail byte): Wine's U+FFFD each.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i);
// A code point as one unit or a surrogate pair.
void append_utf16(std::u16string& out, char32_t c);
// Invalid sequences as U+FFFD; invalid is set when there was one.
std::u16string utf8_to_utf16_replacing(std::string_view utf8, bool& invalid);

// Strict UTF-8: nullopt on any invalid or overlong sequence or lone surrogate.
std::optional<std::u16string> utf8_to_utf16(std::string_view utf8);
// Unpaired surrogates are written as U+FFFD.
std::string utf16_to_utf8(std::u16string_view wide);

// nullopt when the UTF-8 is invalid or holds a character the code page cannot spell.
std::optional<std::string> utf8_to_ansi_exact(std::string_view utf8);

} // namespace vandrel::posix

#endif
