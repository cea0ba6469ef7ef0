// POSIX stand-in: the PE headers, section table and resource directory walked to the version resource.
#include "platform/posix/version/version_pe.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/posix/syscalls.h"
#include "platform/posix/system/user_language.h"

namespace vandrel::posix {
namespace {

constexpr std::uint32_t kVersionType = 16;
constexpr std::uint32_t kSubdirectory = 0x80000000u;

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

struct Section {
    std::uint32_t rva;
    std::uint32_t raw_size;
    std::uint32_t raw_offset;
};

class PeFile {
public:
    PeFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    // Exactly count bytes at offset, or nullopt when they are not all in the file.
    // The headers and the resource directory are many small pieces close
    // together: a piece is taken from the last window read when it lies in it,
    // else a window of up to kWindow bytes from its offset is read with it.
    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) const {
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        if (offset >= window_at_ && offset - window_at_ <= window_.size() &&
            count <= window_.size() - (offset - window_at_)) {
            return window_.substr(static_cast<std::size_t>(offset - window_at_), static_cast<std::size_t>(count));
        }
        if (count > kWindow) return read_exactly(offset, count);
        const std::uint64_t span = std::min<std::uint64_t>(kWindow, size_ - offset);
        auto window = read_exactly(offset, span);
        if (!window) return std::nullopt;
        window_ = std::move(*window);
        window_at_ = offset;
        return window_.substr(0, static_cast<std::size_t>(count));
    }

    // The file offset of count bytes at rva, when one section holds them all in the file.
    std::optional<std::uint64_t> map(std::uint32_t rva, std::uint64_t count) const {
        for (const Section& s : sections_) {
            if (rva < s.rva) continue;
            const std::uint64_t into = rva - s.rva;
            if (into >= s.raw_size || count > s.raw_size - into) continue;
            return static_cast<std::uint64_t>(s.raw_offset) + into;
        }
        return std::nullopt;
    }

    std::optional<std::string> read_rva(std::uint32_t rva, std::uint64_t count) const {
        const auto offset = map(rva, count);
        return offset ? read(*offset, count) : std::nullopt;
    }

    // The resource directory's RVA, after the headers and section table were read.
    std::optional<std::uint32_t> load_headers() {
        const auto dos = read(0, 64);
        if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
        const std::uint32_t pe = le32(*dos, 0x3c);
        const auto coff = read(pe, 24);
        if (!coff || coff->compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
        const std::uint16_t section_count = le16(*coff, 6);
        const std::uint16_t optional_size = le16(*coff, 20);
        const std::uint64_t optional_at = static_cast<std::uint64_t>(pe) + 24;
        const auto optional = read(optional_at, optional_size);
        if (!optional || optional_size < 2) return std::nullopt;
        std::size_t count_at = 0;
        switch (le16(*optional, 0)) {
        case 0x10b: count_at = 92; break;   // PE32
        case 0x20b: count_at = 108; break;  // PE32+
        default: return std::nullopt;
        }
        // The directory count, then eight bytes per directory; the resource directory is the third.
        const std::size_t resource_at = count_at + 4 + std::size_t{2} * 8;
        if (optional_size < resource_at + 8 || le32(*optional, count_at) < 3) return std::nullopt;
        const std::uint32_t resource_rva = le32(*optional, resource_at);
        if (resource_rva == 0) return std::nullopt;

        const auto table = read(optional_at + optional_size, static_cast<std::uint64_t>(section_count) * 40);
        if (!table) return std::nullopt;
        for (std::size_t i = 0; i < section_count; ++i) {
            const std::size_t at = i * 40;
            sections_.push_back(Section{le32(*table, at + 12), le32(*table, at + 16), le32(*table, at + 20)});
        }
        return resource_rva;
    }

private:
    static constexpr std::uint64_t kWindow = 4096;

    std::optional<std::string> read_exactly(std::uint64_t offset, std::uint64_t count) const {
        std::string bytes(static_cast<std::size_t>(count), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = syscalls().pread(fd_, bytes.data() + done, bytes.size() - done,
                                                 static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::nullopt;
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

    int fd_;
    std::uint64_t size_;
    std::vector<Section> sections_;
    mutable std::string window_;
    mutable std::uint64_t window_at_ = 0;
};

// One directory entry: its name or id word and the word that locates what it names.
struct Entry {
    std::uint32_t name;
    std::uint32_t target;
};

// The entries of the directory at offset (from the resource directory's start).
std::optional<std::vector<Entry>> directory(const PeFile& file, std::uint32_t base, std::uint32_t offset) {
    const std::uint64_t rva = static_cast<std::uint64_t>(base) + offset;
    if (rva + 16 > UINT32_MAX) return std::nullopt;
    const auto head = file.read_rva(static_cast<std::uint32_t>(rva), 16);
    if (!head) return std::nullopt;
    const std::uint32_t count = static_cast<std::uint32_t>(le16(*head, 12)) + le16(*head, 14);
    if (count == 0 || rva + 16 + count * 8ull > UINT32_MAX) return std::nullopt;
    const auto raw = file.read_rva(static_cast<std::uint32_t>(rva + 16), count * 8ull);
    if (!raw) return std::nullopt;
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        entries.push_back(Entry{le32(*raw, std::size_t{i} * 8), le32(*raw, std::size_t{i} * 8 + 4)});
    }
    return entries;
}

// The language a neutral lookup takes, as the loader of a default (en-US) Wine prefix
// does: the user's language, its primary language, neutral, then any English one,
// else the first entry.
const Entry& preferred_language(const std::vector<Entry>& languages) {
    const std::uint32_t order[] = {kUserLanguage, kUserPrimaryLanguage, 0x0000u, 0x0400u, 0x0800u};
    for (const std::uint32_t wanted : order) {
        for (const Entry& e : languages) {
            if (e.name == wanted) return e;
        }
    }
    for (const Entry& e : languages) {
        if ((e.name & 0x3FF) == 0x09) return e;
    }
    return languages.front();
}

} // namespace

std::optional<std::string> read_pe_version_resource(int fd, std::uint64_t file_size, std::size_t max_bytes) {
    PeFile file(fd, file_size);
    const auto base = file.load_headers();
    if (!base) return std::nullopt;

    // Type 16 by id, then the first name, then the preferred language. The three
    // levels are taken in turn and the last must be a data entry, so a
    // directory that points back into the tree cannot lead round in a loop.
    const auto types = directory(file, *base, 0);
    if (!types) return std::nullopt;
    std::optional<std::uint32_t> names_at;
    for (const Entry& e : *types) {
        if (e.name == kVersionType && (e.target & kSubdirectory) != 0) {
            names_at = e.target & ~kSubdirectory;
            break;
        }
    }
    if (!names_at) return std::nullopt;
    const auto names = directory(file, *base, *names_at);
    if (!names || (names->front().target & kSubdirectory) == 0) return std::nullopt;
    const auto languages = directory(file, *base, names->front().target & ~kSubdirectory);
    if (!languages) return std::nullopt;
    const Entry& language = preferred_language(*languages);
    if ((language.target & kSubdirectory) != 0) return std::nullopt;

    const std::uint64_t entry_rva = static_cast<std::uint64_t>(*base) + language.target;
    if (entry_rva + 16 > UINT32_MAX) return std::nullopt;
    const auto entry = file.read_rva(static_cast<std::uint32_t>(entry_rva), 16);
    if (!entry) return std::nullopt;
    const std::uint32_t data_rva = le32(*entry, 0);
    const std::uint32_t data_size = le32(*entry, 4);
    if (data_size == 0) return std::nullopt;
    const auto data_at = file.map(data_rva, data_size);
    if (!data_at || *data_at + data_size > file_size) return std::nullopt;
    return file.read(*data_at, data_size < max_bytes ? data_size : max_bytes);
}

} // namespace vandrel::posix
