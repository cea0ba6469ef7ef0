// POSIX stand-in: CreateFileW, ReadFile, SetFilePointer and CloseHandle for reading files of the prefix.
// Open files are numbers into a table, so a stale or invented handle is refused, not followed.
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/syscalls.h"

namespace {

using vandrel::posix::set_last_error;
using vandrel::posix::syscalls;

struct OpenFile {
    explicit OpenFile(int fd) : descriptor(fd) {}
    vandrel::posix::FileDescriptor descriptor;
    std::mutex mutex;
    off_t position = 0;
};

std::mutex table_mutex;
std::map<std::uintptr_t, std::shared_ptr<OpenFile>> table;
std::uintptr_t next_handle = 0x10000;

std::shared_ptr<OpenFile> find(HANDLE handle) {
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.end() ? nullptr : it->second;
}

BOOL fail(DWORD error) {
    set_last_error(error);
    return FALSE;
}

} // namespace

// Only what reading needs: GENERIC_READ (or no data access) of an existing file. Folders are
// refused with ERROR_ACCESS_DENIED as without FILE_FLAG_BACKUP_SEMANTICS; writing and creating
// are not provided (ERROR_CALL_NOT_IMPLEMENTED).
HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                          HANDLE) {
    if (path == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if ((access & ~GENERIC_READ) != 0 || creation != OPEN_EXISTING) {
        set_last_error(ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    if (path[0] == 0) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // What it is is enough: the file is opened by name next.
    const auto lookup = vandrel::posix::look_up_path(path, vandrel::posix::PathNeeds::attributes);
    const auto& resolved = lookup.found;
    if (!resolved) {
        set_last_error(lookup.error);
        return INVALID_HANDLE_VALUE;
    }
    if (resolved->is_folder) {
        set_last_error(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = syscalls().open(resolved->host.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        set_last_error(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<OpenFile>(fd);
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::uintptr_t number = next_handle;
    next_handle += 4;
    table.emplace(number, std::move(file));
    return reinterpret_cast<HANDLE>(number);
}

// Reads from the file's position until the count or the end; at the end TRUE with 0 bytes.
BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED overlapped) {
    if (bytes_read != nullptr) *bytes_read = 0;
    const auto file = find(handle);
    if (!file) return fail(ERROR_INVALID_HANDLE);
    if (overlapped != nullptr || bytes_read == nullptr || (buffer == nullptr && bytes_to_read > 0)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(file->mutex);
    DWORD done = 0;
    while (done < bytes_to_read) {
        const ssize_t got = syscalls().pread(file->descriptor.get(), static_cast<char*>(buffer) + done,
                                             bytes_to_read - done, file->position);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *bytes_read = done;
            return fail(ERROR_READ_FAULT);
        }
        if (got == 0) break;
        done += static_cast<DWORD>(got);
        file->position += got;
    }
    *bytes_read = done;
    return TRUE;
}

// A 32-bit signed move, or a 64-bit one with the high part; before the start is
// ERROR_NEGATIVE_SEEK. The low part of the new position is returned.
DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD move_method) {
    const auto file = find(handle);
    if (!file) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t move = distance;
    if (distance_high != nullptr) {
        move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_high)) << 32) |
                                         static_cast<std::uint32_t>(distance));
    }
    std::lock_guard<std::mutex> guard(file->mutex);
    std::int64_t origin = 0;
    if (move_method == FILE_CURRENT) {
        origin = file->position;
    } else if (move_method == FILE_END) {
        struct stat info {};
        if (syscalls().fstat(file->descriptor.get(), &info) != 0) {
            set_last_error(ERROR_READ_FAULT);
            return INVALID_SET_FILE_POINTER;
        }
        origin = info.st_size;
    } else if (move_method != FILE_BEGIN) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const std::int64_t target = origin + move;
    if (target < 0) {
        set_last_error(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->position = static_cast<off_t>(target);
    if (distance_high != nullptr) *distance_high = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    set_last_error(ERROR_SUCCESS); // a low part of 0xFFFFFFFF is then told from a failure
    return static_cast<DWORD>(target & 0xFFFFFFFF);
}

// Files opened here; the current process's pseudo handle needs no closing.
BOOL WINAPI CloseHandle(HANDLE handle) {
    if (handle == GetCurrentProcess()) return TRUE;
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard<std::mutex> guard(table_mutex);
        const auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.end()) return fail(ERROR_INVALID_HANDLE);
        file = std::move(it->second);
        table.erase(it);
    }
    return TRUE;
}
