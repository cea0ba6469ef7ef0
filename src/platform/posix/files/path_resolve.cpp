// POSIX stand-in: resolution of Windows paths to files of the prefix (drive links, names in any case, 8.3 names).
#include "platform/posix/files/path_resolve.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/posix/text/codepage.h"
#include "platform/posix/kernel_api.h"
#include "platform/posix/files/folder_cache.h"
#include "platform/posix/files/lookup_memo.h"
#include "platform/posix/prefix.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix {
namespace {

// The longest path the wide functions of Windows take.
constexpr std::size_t kMaxWidePath = 32767;

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool is_ascii_letter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// The folder a drive letter stands for: the prefix's dosdevices link, or
// drive_c for a missing c: link; a dangling link is no drive. Null folder
// when the root is there but is no readable folder. watched stays true only
// when the root came from a watched listing.
bool drive_root(char16_t letter, const std::string& prefix, std::string& root, std::shared_ptr<const CachedEntry>& folder,
                bool& watched) {
    const char lower = static_cast<char>(letter | 0x20);
    // Built in place, so that the room the caller reserved stays.
    root.assign(prefix).append("/dosdevices/").append(1, lower).append(1, ':');
    folder = cached_folder(root, nullptr, {}, false);
    if (folder && folder->watched) {
        // Below a watched root, names are reached without the drive's link: a system call
        // then resolves no link, and the root's watches report the link changing.
        if (!folder->real.empty()) root = folder->real;
        return true;
    }
    watched = false;
    if (folder) return true;
    struct stat info {};
    if (syscalls().stat(root.c_str(), &info) == 0) return true;
    if (lower != 'c' || syscalls().lstat(root.c_str(), &info) == 0) return false;
    root.assign(prefix).append("/drive_c");
    folder = cached_folder(root, nullptr, {}, false);
    return folder || syscalls().stat(root.c_str(), &info) == 0;
}

// Windows drops trailing dots and spaces of a name; "." and ".." stay.
std::u16string_view without_trailing_dots_and_spaces(std::u16string_view name) {
    if (name == u"." || name == u"..") return name;
    while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.remove_suffix(1);
    return name;
}

std::optional<ResolvedPath> resolve_host_path(std::u16string_view path) {
    ResolvedPath resolved;
    resolved.host = utf16_to_utf8(path);
    resolved.host_path = true;
    resolved.trailing_separator = is_separator(path.back());
    struct stat info {};
    if (syscalls().stat(resolved.host.c_str(), &info) != 0) return std::nullopt;
    resolved.is_folder = S_ISDIR(info.st_mode);
    resolved.read_only = (info.st_mode & S_IWUSR) == 0;
    resolved.stamp = FileStamp::of(info);
    return resolved;
}

} // namespace

std::string ResolvedPath::long_path() const {
    if (host_path) return utf16_to_ansi(utf8_to_utf16(host).value_or(std::u16string()));
    std::string path(1, static_cast<char>(drive & ~0x20));
    path += ":\\";
    for (std::size_t i = 0; i < name_count(); ++i) {
        if (i > 0) path += '\\';
        path += long_name(i);
    }
    return path;
}

std::string ResolvedPath::long_name(std::size_t index) const { return utf16_to_ansi(wide_name(index)); }

std::string ResolvedPath::short_path() const {
    if (host_path) return utf16_to_ansi(utf8_to_utf16(host).value_or(std::u16string()));
    return short_spelling;
}

std::u16string ResolvedPath::wide_long_path() const {
    if (host_path) return utf8_to_utf16(host).value_or(std::u16string());
    std::u16string path(1, static_cast<char16_t>(drive));
    path += u":\\";
    for (std::size_t i = 0; i < name_count(); ++i) {
        if (i > 0) path += u'\\';
        path += wide_name(i);
    }
    if (is_folder && trailing_separator && name_count() > 0) path += u'\\';
    return path;
}

std::u16string ResolvedPath::wide_short_path() const { return ansi_to_utf16(short_path()); }

namespace {

PathLookup missing(DWORD error) { return PathLookup{std::nullopt, error}; }

// The error of a path that is not a drive path, from a second resolution:
// of the folder its last name would be in.
PathLookup missing_by_parent(std::u16string_view path, bool want_error);

// One level of the walk: where its host path ends, its cached listing once
// fetched, and how the listing above named it.
struct Level {
    std::size_t length;
    std::shared_ptr<const CachedEntry> folder;
    std::string_view name;   // in the listing above (held by that level's folder)
    bool plain_folder;
    bool plain_file;
};

// What the last level is, from the cache where it can tell; else from a stat
// (and watched goes false).
bool find_out(const std::string& host, const std::vector<Level>& levels, bool from_cache, ResolvedPath& resolved,
              bool& watched) {
    if (from_cache && levels.size() > 1) {
        const Level& here = levels.back();
        if (auto known = cached_attributes(host, levels[levels.size() - 2].folder.get(), here.name, here.plain_file)) {
            resolved.is_folder = known->is_folder;
            resolved.read_only = known->read_only;
            resolved.serial = known->serial;
            return true;
        }
    }
    watched = false;
    struct stat info {};
    if (syscalls().stat(host.c_str(), &info) != 0) return false;
    resolved.is_folder = S_ISDIR(info.st_mode);
    resolved.read_only = (info.st_mode & S_IWUSR) == 0;
    resolved.stamp = FileStamp::of(info);
    return true;
}

// The walk of a drive path, after the lookup's drain. watched stays true when
// every step came from a watched cache entry (no stat, no checked listing).
PathLookup walk(std::u16string_view path, PathNeeds needs, const std::string& prefix, bool& watched);

PathLookup look_up(std::u16string_view path, bool want_error, PathNeeds needs) {
    if (path.empty() || path.size() > kMaxWidePath || path[0] == u'/' || path.size() < 2 || path[1] != u':' ||
        !is_ascii_letter(path[0])) {
        if (!path.empty() && path.size() <= kMaxWidePath && path[0] == u'/') {
            if (auto found = resolve_host_path(path)) return PathLookup{std::move(found), 0};
        }
        return missing_by_parent(path, want_error);
    }
    // "C:name" is relative to a current folder.
    if (path.size() > 2 && !is_separator(path[2])) return missing_by_parent(path, want_error);

    // The drain comes first, hit or not: it is what shows another process's changes.
    const std::uint64_t generation = begin_lookups();
    LookupMemo& memo = lookup_memo();
    const std::string& prefix = current_prefix();  // asked once per lookup: it reads the environment
    memo.hold(generation, prefix);
    if (const PathLookup* kept = memo.find(path, needs)) return *kept;
    bool watched = true;
    PathLookup result = walk(path, needs, prefix, watched);
    // Kept only when nothing left the cache during the walk either.
    if (watched && folder_cache_generation() == generation) memo.put(path, needs, result);
    return result;
}

PathLookup walk(std::u16string_view path, PathNeeds needs, const std::string& prefix, bool& watched) {
    std::u16string_view rest = path.substr(2);
    // The error when the drive is missing: no name, nothing to be in a folder.
    const bool names_below_root = rest.find_first_not_of(u"\\/") != std::u16string_view::npos;

    ResolvedPath resolved;
    resolved.drive = static_cast<char>(path[0]);
    resolved.short_spelling = {resolved.drive, ':'};
    resolved.trailing_separator = !rest.empty() && is_separator(rest.back());
    // Every level's host path is a prefix of the next: one string and the
    // length of each level, so that ".." goes back by name as on Windows. A
    // level's listing is fetched when a name is looked up in it; the file or
    // folder the path ends at is stat-ed once, at the end.
    std::string host;
    // UTF-8 takes at most 3 bytes a unit; a walk stops short of PATH_MAX.
    host.reserve(prefix.size() + 16 + std::min<std::size_t>(path.size() * 3, PATH_MAX));
    std::shared_ptr<const CachedEntry> root;
    if (!drive_root(path[0], prefix, host, root, watched)) return missing(names_below_root ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    // Room for the usual depth at once, not grown name by name.
    constexpr std::size_t kUsualDepth = 12;
    std::vector<Level> levels;
    levels.reserve(kUsualDepth);
    resolved.entries.reserve(kUsualDepth);
    levels.push_back(Level{host.size(), std::move(root), {}, true, false});
    enum class Last { root, name, dot } last = Last::root;  // what the path's last component was
    while (!rest.empty()) {
        while (!rest.empty() && is_separator(rest.front())) {
            resolved.short_spelling += static_cast<char>(rest.front());
            rest.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        const std::u16string_view raw = rest.substr(0, end);
        rest.remove_prefix(end);
        if (raw.empty()) break;
        // A failure at the last name leaves its folder in place: error 2.
        const DWORD not_here = rest.find_first_not_of(u"\\/") == std::u16string_view::npos ? ERROR_FILE_NOT_FOUND
                                                                                           : ERROR_PATH_NOT_FOUND;
        const std::u16string_view name = without_trailing_dots_and_spaces(raw);
        if (name == u".") {
            resolved.short_spelling += ".";
            last = Last::dot;
            continue;
        }
        if (name == u"..") {
            resolved.short_spelling += "..";
            last = Last::dot;
            if (levels.size() > 1) {
                // What ".." goes back from must exist.
                struct stat info {};
                if (!levels.back().folder) {
                    watched = false;
                    if (syscalls().stat(host.c_str(), &info) != 0) return missing(ERROR_PATH_NOT_FOUND);
                }
                levels.pop_back();
                host.resize(levels.back().length);
                resolved.entries.pop_back();
            }
            continue;
        }
        Level& here = levels.back();
        if (!here.folder) {
            const CachedEntry* above = levels.size() > 1 ? levels[levels.size() - 2].folder.get() : nullptr;
            here.folder = cached_folder(host, above, here.name, here.plain_folder);
            if (!here.folder || !here.folder->watched) watched = false;
            if (!here.folder) {
                // A folder that cannot be read still holds its last name.
                struct stat info {};
                const bool folder = syscalls().stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                return missing(folder && not_here == ERROR_FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            }
        }
        if (name.empty()) return missing(not_here);
        const FolderEntry* entry = here.folder->listing->find(name);
        if (entry == nullptr || host.size() + 1 + entry->disk.size() >= PATH_MAX) return missing(not_here);
        host += '/';
        host += entry->disk;
        levels.push_back(Level{host.size(), nullptr, entry->disk, entry->plain_folder, entry->plain_file});
        resolved.entries.push_back(entry);
        resolved.short_spelling += entry->short_name;
        last = Last::name;
    }

    // Past a name its folder exists; past "." or ".." the folder it would be in is what failed.
    const DWORD not_here = last == Last::dot ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    if (!find_out(host, levels, needs == PathNeeds::attributes && last == Last::name, resolved, watched)) {
        return missing(not_here);
    }
    if (resolved.trailing_separator && !resolved.is_folder) return missing(not_here);
    resolved.host = std::move(host);
    // Each name's entry lies in the listing of the level above it.
    resolved.listings.reserve(levels.size());
    for (Level& level : levels) {
        if (level.folder) resolved.listings.push_back(std::move(level.folder));
    }
    return PathLookup{std::move(resolved), 0};
}

PathLookup missing_by_parent(std::u16string_view path, bool want_error) {
    if (!want_error) return missing(ERROR_FILE_NOT_FOUND);
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    const std::size_t cut = path.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) return missing(ERROR_FILE_NOT_FOUND);
    const PathLookup folder = look_up(path.substr(0, cut + 1), false, PathNeeds::attributes);
    return missing(folder.found && folder.found->is_folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

} // namespace

PathLookup look_up_path(std::u16string_view path, PathNeeds needs) { return look_up(path, true, needs); }

std::shared_ptr<const CachedEntry> listing_of(const ResolvedPath& folder) {
    const std::size_t names = folder.entries.size();
    // The listing of the level above the last name holds that name's entry.
    if (folder.host_path || names == 0 || folder.listings.size() < names) {
        return cached_folder(folder.host, nullptr, {}, false);
    }
    const FolderEntry& last = *folder.entries.back();
    return cached_folder(folder.host, folder.listings[names - 1].get(), last.disk, last.plain_folder);
}

std::optional<ResolvedPath> resolve_path(std::u16string_view path, PathNeeds needs) {
    return look_up(path, false, needs).found;
}

std::optional<ResolvedPath> resolve_path(std::u16string_view path) { return resolve_path(path, PathNeeds::stamp); }

std::optional<ResolvedPath> resolve_ansi_path(std::string_view ansi_path, PathNeeds needs) {
    if (ansi_path.size() > kMaxWidePath) return std::nullopt;
    return resolve_path(ansi_to_utf16(ansi_path), needs);
}

} // namespace vandrel::posix
