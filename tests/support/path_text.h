// Spellings of one path for tests: the system's own short form, lower and upper case.
#ifndef VANDREL_TEST_PATH_TEXT_H
#define VANDREL_TEST_PATH_TEXT_H

#include <cctype>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace vandrel::test {

// The system's own short form of a path, or "" when it has none that fits.
inline std::string SystemShortPath(const std::string& path) {
    std::vector<char> buffer(MAX_PATH, '\0');
    const DWORD count = GetShortPathNameA(path.c_str(), buffer.data(), MAX_PATH);
    return count > 0 && count < MAX_PATH ? std::string(buffer.data(), count) : std::string();
}

inline std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace vandrel::test

#endif
