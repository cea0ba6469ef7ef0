// File identity through the wide path calls.
#include "inventory/file_identity.h"

#include <vector>

namespace vandrel::inventory {
namespace {

// The result of a GetShortPathNameW-style call, growing the buffer as it asks; empty on failure.
template <typename Call>
WideString path_call(const WideString& path, Call call) {
    DWORD size = MAX_PATH;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<WCHAR> buffer(size);
        const DWORD length = call(path.c_str(), buffer.data(), size);
        if (length == 0) return {};
        if (length < size) return WideString(buffer.data(), length);
        size = length + 1;
    }
    return {};
}

WideString short_path(const WideString& path) { return path_call(path, GetShortPathNameW); }

} // namespace

WideString IdentityOf(const WideString& path) {
    const WideString shortened = short_path(path);
    return ToLower(shortened.empty() ? path : shortened);
}

WideString LongPathOf(const WideString& path) {
    // Through the short form, so that every folder comes back spelled as on disk, not as a registry value wrote it.
    const WideString shortened = short_path(path);
    const WideString long_path = path_call(shortened.empty() ? path : shortened, GetLongPathNameW);
    return long_path.empty() ? path : long_path;
}

BROWSER ClassicOf(const WideString& path) {
    WideString shortened = short_path(path);
    if (shortened.empty()) shortened = path;
    const int wide_length = static_cast<int>(shortened.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, shortened.c_str(), wide_length, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return BROWSER_UNKNOWN;
    std::vector<char> ansi(static_cast<std::size_t>(length) + 1, '\0');
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(CP_ACP, 0, shortened.c_str(), wide_length, ansi.data(), length, nullptr, &lossy) !=
            length ||
        lossy) {
        return BROWSER_UNKNOWN;
    }
    return GetBrowserVersion(ansi.data(), nullptr);
}

} // namespace vandrel::inventory
