// POSIX stand-in: FindFirstFileW, FindNextFileW and FindClose for the pattern "*" only (every name of one folder).
// A search is the folder's listing when it starts, held by a number in a table, so a stale
// or invented handle is refused, not followed. Attributes are GetFileAttributesW's; sizes and
// times come from a stat of each name in the folder opened once (the creation time is the last
// write: none is kept).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/files/folder_cache.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/text/codepage.h"

namespace {

using vandrel::posix::set_last_error;
using vandrel::posix::syscalls;

struct Search {
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

std::mutex table_mutex;
std::map<std::uintptr_t, std::unique_ptr<Search>> table;
// Apart from the numbers of open files, which count up from 0x10000 in fours.
std::uintptr_t next_handle = 0x10002;

FILETIME filetime_of(const struct timespec& time) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    const std::int64_t ticks = (static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000 +
                               time.tv_nsec / 100;
    const auto value = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

void copy_name(std::u16string_view name, WCHAR* out, std::size_t room) {
    const std::size_t length = std::min(name.size(), room - 1);
    if (length > 0) std::memcpy(out, name.data(), length * sizeof(WCHAR));
    out[length] = 0;
}

// The entry of one name, from a stat of it (of a link's own, when what it names is not there):
// path is relative to the folder at, or a whole host path with AT_FDCWD.
bool describe(int at, const char* path, std::u16string_view name, std::u16string_view alternate,
              WIN32_FIND_DATAW& found) {
    struct stat info {};
    if (syscalls().fstatat(at, path, &info, 0) != 0 && syscalls().fstatat(at, path, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    found = WIN32_FIND_DATAW{};
    found.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) found.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    found.ftLastWriteTime = filetime_of(info.st_mtim);
    found.ftCreationTime = found.ftLastWriteTime;
    found.ftLastAccessTime = filetime_of(info.st_atim);
    if (!S_ISDIR(info.st_mode)) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        found.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        found.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    copy_name(name, found.cFileName, MAX_PATH);
    copy_name(alternate, found.cAlternateFileName, 14);
    return true;
}

HANDLE refuse(DWORD error) {
    set_last_error(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// The folder is resolved as every path is; "." and ".." come first below a drive's root, as
// Windows lists them. A missing folder is ERROR_PATH_NOT_FOUND, a file ERROR_INVALID_NAME (as Wine), a
// root with no names ERROR_FILE_NOT_FOUND; any pattern but "*" ERROR_INVALID_PARAMETER.
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    if (pattern == nullptr || found == nullptr) return refuse(ERROR_INVALID_PARAMETER);
    const std::u16string_view text(pattern);
    if (text.size() < 2 || text.back() != u'*' || (text[text.size() - 2] != u'\\' && text[text.size() - 2] != u'/')) {
        return refuse(ERROR_INVALID_PARAMETER);
    }
    // The folder without its separator, so that a file is told from what is missing.
    std::u16string_view folder_path = text.substr(0, text.size() - 2);
    if (folder_path.empty() || folder_path.back() == u':') folder_path = text.substr(0, text.size() - 1);
    const auto lookup = vandrel::posix::look_up_path(folder_path, vandrel::posix::PathNeeds::attributes);
    if (!lookup.found) return refuse(ERROR_PATH_NOT_FOUND);
    const vandrel::posix::ResolvedPath& folder = *lookup.found;
    if (!folder.is_folder) return refuse(ERROR_INVALID_NAME);
    const auto cached = vandrel::posix::listing_of(folder);
    if (!cached || !cached->listing) return refuse(ERROR_ACCESS_DENIED);

    auto search = std::make_unique<Search>();
    // Each name is looked up in the folder itself, not through the whole way again; where the
    // folder cannot be opened so, by its host path.
    const vandrel::posix::FileDescriptor opened(
        syscalls().open(folder.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    const int at = opened.get() >= 0 ? opened.get() : AT_FDCWD;
    std::string path;
    const auto path_of = [&](const std::string& name) -> const char* {
        if (at != AT_FDCWD) return name.c_str();
        path = folder.host;
        path += '/';
        path += name;
        return path.c_str();
    };
    const bool root = !folder.host_path && folder.name_count() == 0;
    if (!root) {
        for (const std::u16string_view dots : {std::u16string_view(u"."), std::u16string_view(u"..")}) {
            WIN32_FIND_DATAW entry;
            const std::string name = dots.size() == 1 ? "." : "..";
            if (describe(at, path_of(name), dots, {}, entry)) search->entries.push_back(entry);
        }
    }
    for (const vandrel::posix::FolderEntry& name : cached->listing->entries()) {
        // Only a name that is no 8.3 name as it stands has another.
        const std::u16string alternate = vandrel::posix::ansi_to_utf16(name.short_name);
        const bool own = alternate == name.wide;
        WIN32_FIND_DATAW entry;
        if (describe(at, path_of(name.disk), name.wide, own ? std::u16string_view() : alternate, entry)) {
            search->entries.push_back(entry);
        }
    }
    if (search->entries.empty()) return refuse(ERROR_FILE_NOT_FOUND);
    *found = search->entries[0];
    search->next = 1;
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::uintptr_t number = next_handle;
    next_handle += 4;
    table.emplace(number, std::move(search));
    set_last_error(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(number);
}

// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW found) {
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search& search = *it->second;
    if (search.next >= search.entries.size()) {
        set_last_error(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (found == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *found = search.entries[search.next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
    std::unique_ptr<Search> search;
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    search = std::move(it->second);
    table.erase(it);
    return TRUE;
}
