// POSIX stand-in: folder listings with generated 8.3 names that are unique within their folder.
#include "platform/posix/folder_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/posix/case_fold.h"
#include "platform/posix/codepage.h"
#include "platform/posix/short_name.h"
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

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

Stamp stamp_of(const struct stat& info) {
    return Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct Cached {
    Stamp stamp;
    std::shared_ptr<const FolderListing> listing;
};

// A folder path reached through a symbolic link loop has a new spelling at
// every depth; the bound keeps such walks from growing the cache for ever.
constexpr std::size_t kMaxCachedFolders = 1024;

std::mutex cache_mutex;
std::unordered_map<std::string, Cached>& cache() {
    static std::unordered_map<std::string, Cached> folders;
    return folders;
}

struct DirCloser {
    void operator()(DIR* dir) const { syscalls().closedir(dir); }
};

// The names in a folder, or false when it cannot be read to its end.
bool read_names(const std::string& host_folder, std::vector<std::string>& names) {
    std::unique_ptr<DIR, DirCloser> dir(syscalls().opendir(host_folder.c_str()));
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

std::shared_ptr<const FolderListing> folder_listing(const std::string& host_folder) {
    struct stat info {};
    if (syscalls().stat(host_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    const Stamp stamp = stamp_of(info);
    {
        std::lock_guard<std::mutex> lock(cache_mutex);
        auto found = cache().find(host_folder);
        if (found != cache().end() && found->second.stamp == stamp) return found->second.listing;
    }
    // Read outside the lock; the stamp was taken before the read, so a change
    // made while reading shows as a new stamp at the next call.
    std::vector<std::string> names;
    if (!read_names(host_folder, names)) return nullptr;
    auto listing = std::make_shared<const FolderListing>(std::move(names));
    std::lock_guard<std::mutex> lock(cache_mutex);
    if (cache().size() >= kMaxCachedFolders) cache().clear();
    cache()[host_folder] = Cached{stamp, listing};
    return listing;
}

void clear_folder_listings() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache().clear();
}

} // namespace vandrel::posix
