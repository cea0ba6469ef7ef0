// POSIX stand-in: automation strings, a 4-byte byte count before the UTF-16 text and a NUL after it.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/posix/text/oleaut_api.h"

namespace {
// The distance from the start of the malloc block to the pointer callers hold; all three functions
// below must agree on it.
constexpr std::size_t kPrefix = sizeof(DWORD);
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Keeps prefix, text and NUL together within a DWORD, so the byte count stored below is not
    // cut off.
    if (length > (std::numeric_limits<DWORD>::max() - kPrefix) / sizeof(OLECHAR) - 1) {
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const auto byte_count = static_cast<DWORD>(bytes);
    std::memcpy(block, &byte_count, kPrefix);
    auto* string = reinterpret_cast<OLECHAR*>(block + kPrefix);
    if (text != nullptr) {
        std::memcpy(string, text, bytes);
    } else {
        std::memset(string, 0, bytes);
    }
    string[length] = 0;
    return string;
}

void WINAPI SysFreeString(BSTR text) {
    if (text != nullptr) {
        // The allocation starts at the prefix, so text must be the exact pointer SysAllocStringLen
        // returned.
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
    }
}

UINT WINAPI SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    DWORD byte_count = 0;
    // The length comes from the stored count, not from a search for a NUL, so NULs inside the text
    // are counted.
    std::memcpy(&byte_count, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return byte_count / sizeof(OLECHAR);
}
