// POSIX stand-in: GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue, ANSI and wide, over PE files of the prefix.
#include "platform/posix/version/version_api.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/last_error.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/version/version_block.h"
#include "platform/posix/version/version_pe.h"

namespace vandrel::posix {
namespace {

// The tree's own length is a 16-bit word: nothing past it is ever reached.
constexpr std::size_t kMaxTree = 0xffff;


// The buffer that GetFileVersionInfoA fills for the file at host, with the
// stamp of the file read, or nothing with the last error set: 5 for a folder
// or a file that cannot be opened, 1812 when the file has no readable version
// resource.
std::optional<std::vector<unsigned char>> read_block(const std::string& host, FileStamp& stamp) {
    // Non-blocking, so that a FIFO never holds the caller up; only regular files are read.
    FileDescriptor file(syscalls().open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0));
    if (file.get() < 0) {
        set_last_error(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    struct stat info {};
    if (syscalls().fstat(file.get(), &info) != 0) {
        set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        set_last_error(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    stamp = FileStamp::of(info);
    const auto raw = S_ISREG(info.st_mode) && info.st_size >= 0
                         ? read_pe_version_resource(file.get(), static_cast<std::uint64_t>(info.st_size), kMaxTree)
                         : std::nullopt;
    if (!raw) {
        set_last_error(ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    return build_version_block(*raw);
}

// Callers ask for the size, then for the buffer of the same file: the buffer
// built for the size is kept, one per thread, and handed out for the next
// call on the same path when the file there still has the stamp it was read
// under (a file replaced or written in between is read again). The buffers
// of files whose watched cache entry vouches for them are kept as well, a
// few per thread, for as long as that entry stands.
struct Block {
    std::string host;
    FileStamp stamp;           // as the read found it
    std::uint64_t serial = 0;  // of the watched entry the lookup before the read gave, or 0
    std::shared_ptr<const std::vector<unsigned char>> data;
};
thread_local std::optional<Block> last_block;
thread_local std::vector<Block> watched_blocks;  // the newest last
constexpr std::size_t kWatchedBlocks = 64;
constexpr std::size_t kWatchedBytes = std::size_t{4} << 20;

// The kept buffer of a file that has not changed since it was read.
const Block* watched_block(const ResolvedPath& found) {
    if (found.serial == 0) return nullptr;
    if (last_block && last_block->serial == found.serial && last_block->host == found.host) return &*last_block;
    for (const Block& kept : watched_blocks) {
        if (kept.serial == found.serial && kept.host == found.host) return &kept;
    }
    return nullptr;
}

void keep_watched(const Block& block) {
    if (block.serial == 0) return;
    watched_blocks.push_back(block);
    std::size_t bytes = 0;
    for (const Block& kept : watched_blocks) bytes += kept.data->size();
    while (watched_blocks.size() > 1 && (watched_blocks.size() > kWatchedBlocks || bytes > kWatchedBytes)) {
        bytes -= watched_blocks.front().data->size();
        watched_blocks.erase(watched_blocks.begin());
    }
}

// The resolved file of path, or nothing with error 2 for a missing file.
// What it is suffices: the file is opened by name to be read, and a kept
// buffer is checked against the watched entry's serial or the stamp.
std::optional<ResolvedPath> find_file(const std::optional<std::u16string>& path) {
    auto found = path ? resolve_path(*path, PathNeeds::attributes) : std::nullopt;
    if (!found) set_last_error(ERROR_FILE_NOT_FOUND);
    return found;
}

std::optional<std::u16string> wide_path(LPCSTR path) {
    if (path == nullptr) return std::nullopt;
    return ansi_to_utf16(path);
}

std::optional<std::u16string> wide_path(LPCWSTR path) {
    if (path == nullptr) return std::nullopt;
    return std::u16string(path);
}

// The size of the buffer below; the handle output is always 0. Windows reports
// twice the raw size plus 4; this buffer is sized exactly for its layout.
DWORD version_info_size(const std::optional<std::u16string>& path, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    last_block.reset();
    auto found = find_file(path);
    if (!found) return 0;
    if (const Block* kept = watched_block(*found)) {
        Block again = *kept;
        last_block = std::move(again);
        return static_cast<DWORD>(last_block->data->size());
    }
    FileStamp stamp;
    auto block = read_block(found->host, stamp);
    if (!block) return 0;
    const auto size = static_cast<DWORD>(block->size());
    last_block = Block{std::move(found->host), stamp, found->serial,
                       std::make_shared<const std::vector<unsigned char>>(std::move(*block))};
    keep_watched(*last_block);
    return size;
}

// Fills data with the version information. Differs from Windows, which copies
// what fits: a length short of the size above fails with 122 and writes nothing.
BOOL version_info(const std::optional<std::u16string>& path, DWORD length, LPVOID data) {
    if (data == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto found = find_file(path);
    if (!found) return FALSE;
    std::shared_ptr<const std::vector<unsigned char>> block;
    if (const Block* kept = watched_block(*found)) {
        block = kept->data;
    } else if (last_block && found->serial == 0 && last_block->host == found->host &&
               last_block->stamp == found->stamp) {
        // Not watched: the lookup's stat gave the stamp.
        block = last_block->data;
    } else {
        FileStamp stamp;
        auto read = read_block(found->host, stamp);
        if (!read) return FALSE;
        block = std::make_shared<const std::vector<unsigned char>>(std::move(*read));
    }
    last_block.reset();
    if (length < block->size()) {
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block->data(), block->size());
    return TRUE;
}

// Locates "\", "\VarFileInfo\Translation", "\StringFileInfo\<lang><cp>\<name>" or any
// other sub-block. A null or empty name is the root. On failure the outputs are left as they were.
BOOL query_value(LPCVOID block, std::u16string_view sub_block, bool wide, LPVOID* buffer, UINT* length) {
    if (buffer == nullptr) return FALSE;
    VersionValue value{};
    if (!find_version_value(block, sub_block, wide, value)) return FALSE;
    *buffer = const_cast<void*>(value.data);
    if (length != nullptr) *length = value.length;
    return TRUE;
}

} // namespace
} // namespace vandrel::posix

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    using namespace vandrel::posix;
    return version_info_size(wide_path(path), handle);
}

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
    using namespace vandrel::posix;
    return version_info_size(wide_path(path), handle);
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD /*handle*/, DWORD length, LPVOID data) {
    using namespace vandrel::posix;
    return version_info(wide_path(path), length, data);
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR path, DWORD /*handle*/, DWORD length, LPVOID data) {
    using namespace vandrel::posix;
    return version_info(wide_path(path), length, data);
}

// Text comes back in the ANSI code page, its length in characters with the NUL.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length) {
    using namespace vandrel::posix;
    return query_value(block, ansi_to_utf16(sub_block != nullptr ? sub_block : ""), false, buffer, length);
}

// Text comes back as the tree holds it, its length the characters the tree gives it.
// As Wine: a name not found sets the length to 0.
BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length) {
    using namespace vandrel::posix;
    const BOOL found = query_value(block, sub_block != nullptr ? std::u16string_view(sub_block) : std::u16string_view(),
                                   true, buffer, length);
    if (!found && buffer != nullptr && length != nullptr) *length = 0;
    return found;
}
