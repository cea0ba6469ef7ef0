// ANSI code page to UTF-8, through the platform's own conversions by way of UTF-16.
#include "ansi_text.h"

#include <vector>

#include "platform/win32_api.h"

namespace vandrel::tool {

// Converts in two hops, ANSI to UTF-16 to UTF-8, each with one call to learn the size and a second
// that must fill exactly that much. Empty input returns early because the conversion calls reject
// a zero length; a failure at either hop hands back the original bytes.
std::string AnsiToUtf8(const std::string& ansi) {
    if (ansi.empty()) {
        return ansi;
    }
    const int length = static_cast<int>(ansi.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(units > 0 ? units : 0));
    if (units <= 0 || MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, wide.data(), units) != units) {
        return ansi;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes <= 0 ||
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr) != bytes) {
        return ansi;
    }
    return utf8;
}

} // namespace vandrel::tool
