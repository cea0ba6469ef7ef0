// POSIX stand-in: the names of one folder with their 8.3 names, as the lookups of Windows paths match them.
#ifndef VANDREL_POSIX_FOLDER_LISTING_H
#define VANDREL_POSIX_FOLDER_LISTING_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vandrel::posix {

struct FolderEntry {
    std::string disk;          // the name as on disk (UTF-8)
    std::u16string wide;       // the same in UTF-16
    std::string short_name;    // its 8.3 name (ASCII): the name itself when it is 8.3, else a generated one
    bool plain_folder = false; // a folder, not a symbolic link, as the folder read told
    bool plain_file = false;   // a regular file, as the folder read told
};

// A name as a folder read gives it.
struct DiskName {
    std::string name;
    bool plain_folder = false;
    bool plain_file = false;
};

class FolderListing {
public:
    // Names that Windows cannot spell (invalid UTF-8, a reserved character) are left out.
    explicit FolderListing(std::vector<DiskName> names);
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The entry a Windows path component names: the exact spelling first,
    // then without regard to case, then by 8.3 name; null when none.
    const FolderEntry* find(std::u16string_view component) const;
    std::size_t size() const { return entries_.size(); }
    // Every entry, ordered by its bytes on disk.
    const std::vector<FolderEntry>& entries() const { return entries_; }
    // About the memory the listing holds, for the cache's bound.
    std::size_t bytes() const { return bytes_; }

private:
    // A folder of this many names or fewer is searched name by name, without indexes.
    static constexpr std::size_t kIndexedFrom = 17;

    const FolderEntry* find_in_order(std::u16string_view component) const;

    std::vector<FolderEntry> entries_;  // sorted by their bytes on disk
    // At the same positions: each long name and each 8.3 name in upper case.
    std::vector<std::u16string> folded_;
    std::vector<std::u16string> folded_short_;
    // For a larger folder: keyed by views of the names above, which never change after
    // construction; the first of several entries under one key is kept, as in order.
    std::unordered_map<std::u16string_view, std::size_t> by_wide_;
    std::unordered_map<std::u16string_view, std::size_t> by_folded_;
    std::unordered_map<std::u16string_view, std::size_t> by_short_;
    std::size_t bytes_ = 0;
};

} // namespace vandrel::posix

#endif
