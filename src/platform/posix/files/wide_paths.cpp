// POSIX stand-in: GetFileAttributesW, GetShortPathNameW and GetLongPathNameW over the prefix's drive folders.
#include <cstring>

#include "platform/posix/files/path_resolve.h"
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"

namespace {

using vandrel::posix::set_last_error;

// Copies a path out as both path functions do: the count written without the NUL, or the
// size needed with the NUL when the buffer is too small (the buffer untouched).
DWORD copy_path(const std::u16string& result, LPWSTR buffer, DWORD length) {
    if (buffer == nullptr || result.size() >= length) return static_cast<DWORD>(result.size() + 1);
    std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(result.size());
}

} // namespace

// As Wine: folders are FILE_ATTRIBUTE_DIRECTORY, files FILE_ATTRIBUTE_ARCHIVE, and either is
// FILE_ATTRIBUTE_READONLY without the owner's write permission.
DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    if (path == nullptr || path[0] == 0) {
        set_last_error(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const auto lookup = vandrel::posix::look_up_path(path, vandrel::posix::PathNeeds::attributes);
    if (!lookup.found) {
        set_last_error(lookup.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = lookup.found->is_folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (lookup.found->read_only) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// As the ANSI function, without its MAX_PATH limit: the drive as given and the 8.3 name of
// every component; trailing spaces dropped; 0 with error 2 or 3 for what names nothing, 161
// for an empty path.
DWORD WINAPI GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path, DWORD length) {
    if (long_path == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view path(long_path);
    while (!path.empty() && path.back() == u' ') path.remove_suffix(1);
    if (path.empty()) {
        set_last_error(ERROR_BAD_PATHNAME);
        return 0;
    }
    const auto lookup = vandrel::posix::look_up_path(path, vandrel::posix::PathNeeds::attributes);
    if (!lookup.found) {
        set_last_error(lookup.error);
        return 0;
    }
    return copy_path(lookup.found->wide_short_path(), short_path, length);
}

// The drive as given and every component as it is spelled on disk; a folder keeps a trailing
// separator. 0 with error 2 or 3 for what names nothing, 3 for an empty path.
DWORD WINAPI GetLongPathNameW(LPCWSTR short_path, LPWSTR long_path, DWORD length) {
    if (short_path == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (short_path[0] == 0) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const auto lookup = vandrel::posix::look_up_path(short_path, vandrel::posix::PathNeeds::attributes);
    if (!lookup.found) {
        set_last_error(lookup.error);
        return 0;
    }
    return copy_path(lookup.found->wide_long_path(), long_path, length);
}
