// POSIX stand-in: folder listings with generated 8.3 names that are unique within their folder.
#include "platform/posix/files/folder_listing.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/files/short_name.h"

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

} // namespace

FolderListing::FolderListing(std::vector<DiskName> names) {
    std::sort(names.begin(), names.end(), [](const DiskName& a, const DiskName& b) { return a.name < b.name; });
    // Room for every name at once: nothing is grown name by name.
    folded_.reserve(names.size());
    entries_.reserve(names.size());
    for (DiskName& name : names) {
        auto wide = utf8_to_utf16(name.name);
        if (!wide || wide->empty() || !spellable_by_windows(*wide)) continue;
        folded_.push_back(fold_upper(*wide));
        entries_.push_back(
            FolderEntry{std::move(name.name), std::move(*wide), std::string(), name.plain_folder, name.plain_file});
    }
    const bool indexed = entries_.size() >= kIndexedFrom;

    // Every folded long name is taken, so no generated name can equal another file's name.
    // A small folder counts and checks them name by name.
    std::unordered_map<std::u16string_view, std::size_t> group_size;
    std::unordered_set<std::u16string> taken;
    if (indexed) {
        group_size.reserve(entries_.size());
        taken.reserve(entries_.size() * 2);
        for (const std::u16string& folded : folded_) {
            ++group_size[folded];
            taken.insert(folded);
        }
    }
    std::vector<std::u16string> generated;  // a small folder's generated names, folded
    const auto size_of_group = [&](std::size_t i) {
        if (indexed) return group_size[folded_[i]];
        return static_cast<std::size_t>(std::count(folded_.begin(), folded_.end(), folded_[i]));
    };
    const auto take = [&](std::u16string folded) {
        if (indexed) return taken.insert(std::move(folded)).second;
        if (std::find(folded_.begin(), folded_.end(), folded) != folded_.end() ||
            std::find(generated.begin(), generated.end(), folded) != generated.end()) {
            return false;
        }
        generated.push_back(std::move(folded));
        return true;
    };
    folded_short_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        FolderEntry& entry = entries_[i];
        // An 8.3 name stays as on disk, unless another name differs from it
        // only in case: then only the all-lower-case one may stay, because the
        // lower-cased short path must name the same file again.
        if (is_valid_short_name(entry.wide) && (size_of_group(i) == 1 || is_lower_ascii(entry.wide))) {
            entry.short_name = utf16_to_ansi(entry.wide);
        } else {
            for (std::uint32_t salt = 0;; ++salt) {
                std::string candidate = make_short_name(folded_[i], salt);
                if (take(ansi_to_utf16(candidate))) {
                    entry.short_name = std::move(candidate);
                    break;
                }
            }
        }
        folded_short_.push_back(fold_upper(ansi_to_utf16(entry.short_name)));
    }
    if (indexed) {
        by_wide_.reserve(entries_.size());
        by_folded_.reserve(entries_.size());
        by_short_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            by_wide_.emplace(entries_[i].wide, i);
            by_folded_.emplace(folded_[i], i);
            by_short_.emplace(folded_short_[i], i);
        }
    }
    // Each name is held on disk, wide, folded and short, with the nodes of three indexes.
    bytes_ = sizeof(*this);
    for (const FolderEntry& entry : entries_) {
        bytes_ += sizeof(FolderEntry) + 3 * entry.disk.size() + 5 * entry.wide.size() + 3 * entry.short_name.size() + 160;
    }
}

const FolderEntry* FolderListing::find_in_order(std::u16string_view component) const {
    for (const FolderEntry& entry : entries_) {
        if (entry.wide == component) return &entry;
    }
    const std::u16string folded = fold_upper(component);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (folded_[i] == folded) return &entries_[i];
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (folded_short_[i] == folded) return &entries_[i];
    }
    return nullptr;
}

const FolderEntry* FolderListing::find(std::u16string_view component) const {
    if (entries_.size() < kIndexedFrom) return find_in_order(component);
    if (auto exact = by_wide_.find(component); exact != by_wide_.end()) {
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

} // namespace vandrel::posix
