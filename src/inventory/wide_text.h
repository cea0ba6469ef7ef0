// The inventory's text: UTF-16 strings of the seam's WCHAR, converted to UTF-8 at the boundary.
#ifndef VANDREL_INVENTORY_WIDE_TEXT_H
#define VANDREL_INVENTORY_WIDE_TEXT_H

#include <string>
#include <string_view>

#include "platform/win32_api.h"

namespace vandrel::inventory {

using WideString = std::basic_string<WCHAR>;
using WideView = std::basic_string_view<WCHAR>;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const WideString& text);
// UTF-8 to UTF-16; a byte that starts no sequence, a sequence cut short and one that decodes
// to no scalar value (overlong, a surrogate, above U+10FFFF) each become one U+FFFD.
WideString FromUtf8(const std::string& text);
// A constant of the code, written in ASCII or UTF-8.
inline WideString Wide(const char* text) { return FromUtf8(text); }

// Lower case for comparisons: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
WCHAR LowerChar(WCHAR c);
WideString ToLower(const WideString& text);
bool EqualsNoCase(const WideString& left, const WideString& right);
bool StartsWithNoCase(const WideString& text, const WideString& prefix);
bool EndsWithNoCase(const WideString& text, const WideString& suffix);
// Whether text holds needle (given in lower case) in any case.
bool ContainsLower(const WideString& text, const WideString& lower_needle);
// Whether text is, or holds, an ASCII constant unit for unit (no wide copy of it is made).
bool EqualsAscii(WideView text, std::string_view ascii);
bool HoldsAscii(WideView text, std::string_view ascii);

// Leading and trailing white space (tab, line breaks, space) removed.
WideString Trim(const WideString& text);
// The same as a view into the text.
WideView TrimView(WideView text);

} // namespace vandrel::inventory

#endif
