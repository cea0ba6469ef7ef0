// POSIX stand-in: GetShortPathNameA, the 8.3 form of an existing file or folder of the prefix.
#include <cstring>

#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/files/path_resolve.h"

// As Windows: the count of characters written without the NUL; the size
// needed with the NUL when the buffer is too small (the buffer untouched);
// 0 when the path names nothing (error 2), is empty (161) or has MAX_PATH
// characters or more (206). Trailing spaces are dropped. As Wine's does, the
// result keeps the path's own separators (doubled ones and '/' included) and
// its "." and ".." names; only the names themselves become 8.3 names.
DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD length) {
    using vandrel::posix::set_last_error;
    if (long_path == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t size = std::strlen(long_path);
    if (size >= MAX_PATH) {
        set_last_error(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    while (size > 0 && long_path[size - 1] == ' ') --size;
    if (size == 0) {
        set_last_error(ERROR_BAD_PATHNAME);
        return 0;
    }
    const auto resolved = vandrel::posix::resolve_ansi_path(std::string_view(long_path, size),
                                                             vandrel::posix::PathNeeds::attributes);
    if (!resolved) {
        set_last_error(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::string result = resolved->short_path();
    if (short_path == nullptr || result.size() >= length) {
        return static_cast<DWORD>(result.size() + 1);
    }
    std::memcpy(short_path, result.c_str(), result.size() + 1);
    return static_cast<DWORD>(result.size());
}
