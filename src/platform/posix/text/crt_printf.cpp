// POSIX stand-in: the runtime's bounded formatter and its length count, over the C library's vsnprintf.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/posix/crt_api.h"

int _vscprintf(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length;
}

int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = _vscprintf(format, copy);
    va_end(copy);
    if (length < 0) return -1;
    if (static_cast<std::size_t>(length) < count) {
        return std::vsnprintf(buffer, count, format, args);
    }
    // Longer than the buffer: as much as fits, and no NUL.
    std::vector<char> whole(static_cast<std::size_t>(length) + 1);
    if (std::vsnprintf(whole.data(), whole.size(), format, args) != length) return -1;
    std::memcpy(buffer, whole.data(), count);
    return static_cast<std::size_t>(length) == count ? length : -1;
}
