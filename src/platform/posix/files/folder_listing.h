// POSIX stand-in: the names of one folder with their 8.3 names, cached per process and checked with one stat.
#ifndef VANDREL_POSIX_FOLDER_LISTING_H
#define VANDREL_POSIX_FOLDER_LISTING_H

#include <memory>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vandrel::posix {

struct FolderEntry {
    std::string disk;          // the name as on disk (UTF-8)
    std::u16string wide;       // the same in UTF-16
    std::string short_name;    // its 8.3 name (ASCII): the name itself when it is 8.3, else a generated one
};

class FolderListing {
public:
    // Names that Windows cannot spell (invalid UTF-8, a reserved character) are left out.
    explicit FolderListing(std::vector<std::string> names);

    // The entry a Windows path component names: the exact spelling first,
    // then without regard to case, then by 8.3 name; null when none.
    const FolderEntry* find(std::u16string_view component) const;
    std::size_t size() const { return entries_.size(); }
    // About the memory the listing holds, for the cache's bound.
    std::size_t bytes() const { return bytes_; }

private:
    std::vector<FolderEntry> entries_;  // sorted by their bytes on disk
    std::unordered_map<std::string, std::size_t> by_disk_;
    std::unordered_map<std::u16string, std::size_t> by_folded_;
    std::unordered_map<std::u16string, std::size_t> by_short_;
    std::size_t bytes_ = 0;
};

// The listing of a folder on disk, given the folder's stat: read afresh only
// when that stat (device, inode, size, modification and change times)
// differs from the one the cached listing was read under. The caller takes
// the stat (its walk has one at hand), so a cached listing costs no call.
// The cache keeps the most recently used listings within a bound of count
// and memory. Null when the path is not a readable folder.
std::shared_ptr<const FolderListing> folder_listing(const std::string& host_folder, const struct stat& info);

// Forgets every cached listing (tests and the benchmark start cold with it).
void clear_folder_listings();

// The cache's bounds: at most this many listings and about this many bytes
// (the newest listing stays whatever its size). Tests lower them to reach
// eviction; the defaults hold some thousands of folders.
struct FolderCacheBounds {
    std::size_t folders = 65536;
    std::size_t bytes = std::size_t{32} << 20;
};
void set_folder_cache_bounds(FolderCacheBounds bounds);

} // namespace vandrel::posix

#endif
