// KString formatting: printf-style text into the string.
#include <cstdio>
#include <vector>

#include "support/kstring.h"

void KString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArgs(format, args);
    va_end(args);
}

void KString::FormatArgs(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        *this = "";
        return;
    }
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    *this = buffer.data();
}
