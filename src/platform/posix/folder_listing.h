// POSIX stand-in: the names of one folder with their 8.3 names, cached per process and checked with one stat.
#ifndef VANDREL_POSIX_FOLDER_LISTING_H
#define VANDREL_POSIX_FOLDER_LISTING_H

#include <memory>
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

private:
    std::vector<FolderEntry> entries_;  // sorted by their bytes on disk
    std::unordered_map<std::string, std::size_t> by_disk_;
    std::unordered_map<std::u16string, std::size_t> by_folded_;
    std::unordered_map<std::u16string, std::size_t> by_short_;
};

// The listing of a folder on disk, read afresh only when the folder's stat
// (device, inode, size, modification and change times) differs from the one
// the cached listing was read under. Null when the path is not a readable folder.
std::shared_ptr<const FolderListing> folder_listing(const std::string& host_folder);

// Forgets every cached listing (tests and the benchmark start cold with it).
void clear_folder_listings();

} // namespace vandrel::posix

#endif
