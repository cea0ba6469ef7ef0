// POSIX stand-in: folder listings with generated 8.3 names that are unique within their folder.
#include "platform/posix/files/folder_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_set>

#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/file_stamp.h"
#include "platform/posix/files/short_name.h"
#include "platform/posix/dir_handle.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix {
namespace {

// Characters no Windows file name holds.
bool spellable_by_windows(std::u16string_view name) {
    for (char16_t unit : name) {
        if (unit < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(unit) != std::u16string_view::npos) {
            return false;
        }
    }
    return true;
}

bool is_lower_ascii(std::u16string_view name) {
    return std::none_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x80 && unit >= u'A' && unit <= u'Z'; });
}

// A folder path reached through a symbolic link loop has a new spelling at
// every depth; the bounds keep such walks from growing the cache for ever.
// The least recently used listings go first, so a walk over more folders
// than fit costs reads only for the folders past the bound.

// The listings, most recently used first, with an index by host path.
class ListingCache {
public:
    std::shared_ptr<const FolderListing> find(const std::string& folder, const FileStamp& stamp) {
        auto found = index_.find(folder);
        if (found == index_.end()) return nullptr;
        if (found->second->stamp != stamp) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->listing;
    }

    void put(const std::string& folder, const FileStamp& stamp, std::shared_ptr<const FolderListing> listing) {
        if (auto found = index_.find(folder); found != index_.end()) erase(found);
        const std::size_t cost = folder.size() + listing->bytes();
        order_.push_front(Cached{folder, stamp, std::move(listing), cost});
        index_.emplace(order_.front().folder, order_.begin());
        bytes_ += cost;
        trim();
    }

    void set_bounds(FolderCacheBounds bounds) {
        bounds_ = bounds;
        trim();
    }

    void clear() {
        index_.clear();
        order_.clear();
        bytes_ = 0;
    }

private:
    struct Cached {
        std::string folder;
        FileStamp stamp;
        std::shared_ptr<const FolderListing> listing;
        std::size_t cost;
    };
    using Order = std::list<Cached>;

    void trim() {
        while (order_.size() > 1 && (order_.size() > bounds_.folders || bytes_ > bounds_.bytes)) {
            erase(index_.find(order_.back().folder));
        }
    }

    void erase(std::unordered_map<std::string_view, Order::iterator>::iterator at) {
        const Order::iterator cached = at->second;
        bytes_ -= cached->cost;
        index_.erase(at);
        order_.erase(cached);
    }

    Order order_;
    // Keyed by views of the folder strings held in order_.
    std::unordered_map<std::string_view, Order::iterator> index_;
    std::size_t bytes_ = 0;
    FolderCacheBounds bounds_;
};

std::mutex cache_mutex;
ListingCache& cache() {
    static ListingCache listings;
    return listings;
}

// The names in a folder, or false when it cannot be read to its end.
bool read_names(const std::string& host_folder, std::vector<std::string>& names) {
    DirHandle dir(syscalls().opendir(host_folder.c_str()));
    if (!dir) return false;
    errno = 0;
    while (struct dirent* entry = syscalls().readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    return errno == 0;
}

} // namespace

FolderListing::FolderListing(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> folded;
    for (std::string& name : names) {
        auto wide = utf8_to_utf16(name);
        if (!wide || wide->empty() || !spellable_by_windows(*wide)) continue;
        folded.push_back(fold_upper(*wide));
        entries_.push_back(FolderEntry{std::move(name), std::move(*wide), std::string()});
    }

    // Every folded long name is taken, so no generated name can equal another file's name.
    std::unordered_map<std::u16string, std::size_t> group_size;
    std::unordered_set<std::u16string> taken;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_disk_.emplace(entries_[i].disk, i);
        by_folded_.emplace(folded[i], i);
        ++group_size[folded[i]];
        taken.insert(folded[i]);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        FolderEntry& entry = entries_[i];
        // An 8.3 name stays as on disk, unless another name differs from it
        // only in case: then only the all-lower-case one may stay, because the
        // lower-cased short path must name the same file again.
        if (is_valid_short_name(entry.wide) && (group_size[folded[i]] == 1 || is_lower_ascii(entry.wide))) {
            entry.short_name = utf16_to_ansi(entry.wide);
        } else {
            for (std::uint32_t salt = 0;; ++salt) {
                std::string candidate = make_short_name(folded[i], salt);
                if (taken.insert(ansi_to_utf16(candidate)).second) {
                    entry.short_name = std::move(candidate);
                    break;
                }
            }
        }
        by_short_.emplace(fold_upper(ansi_to_utf16(entry.short_name)), i);
    }
    // Each name is held on disk, wide, folded and short, with the nodes of three indexes.
    bytes_ = sizeof(*this);
    for (const FolderEntry& entry : entries_) {
        bytes_ += sizeof(FolderEntry) + 3 * entry.disk.size() + 5 * entry.wide.size() + 3 * entry.short_name.size() + 160;
    }
}

const FolderEntry* FolderListing::find(std::u16string_view component) const {
    if (auto exact = by_disk_.find(utf16_to_utf8(component)); exact != by_disk_.end()) {
        return &entries_[exact->second];
    }
    const std::u16string folded = fold_upper(component);
    if (auto any_case = by_folded_.find(folded); any_case != by_folded_.end()) {
        return &entries_[any_case->second];
    }
    if (auto short_name = by_short_.find(folded); short_name != by_short_.end()) {
        return &entries_[short_name->second];
    }
    return nullptr;
}

std::shared_ptr<const FolderListing> folder_listing(const std::string& host_folder, const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return nullptr;
    const FileStamp stamp = FileStamp::of(info);
    {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (auto cached = cache().find(host_folder, stamp)) return cached;
    }
    // Read outside the lock; the stamp was taken before the read, so a change
    // made while reading shows as a new stamp at the next call.
    std::vector<std::string> names;
    if (!read_names(host_folder, names)) return nullptr;
    auto listing = std::make_shared<const FolderListing>(std::move(names));
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().put(host_folder, stamp, listing);
    return listing;
}

void clear_folder_listings() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().clear();
}

void set_folder_cache_bounds(FolderCacheBounds bounds) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().set_bounds(bounds);
}

} // namespace vandrel::posix
