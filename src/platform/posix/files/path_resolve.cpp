// POSIX stand-in: resolution of Windows paths to files of the prefix (drive links, names in any case, 8.3 names).
#include "platform/posix/files/path_resolve.h"

#include <climits>

#include "platform/posix/text/codepage.h"
#include "platform/posix/files/folder_listing.h"
#include "platform/posix/prefix.h"
#include "platform/posix/syscalls.h"

namespace vandrel::posix {
namespace {

// The longest path the wide functions of Windows take.
constexpr std::size_t kMaxWidePath = 32767;

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool is_ascii_letter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// The folder a drive letter stands for, with its stat: the prefix's
// dosdevices link, or drive_c for a missing c: link. A dangling link is no
// drive. The stat of the link's target is the only call when the link is there.
bool drive_root(char16_t letter, std::string& root, struct stat& info) {
    const char lower = static_cast<char>(letter | 0x20);
    const std::string prefix = current_prefix();
    root = prefix + "/dosdevices/" + lower + ":";
    if (syscalls().stat(root.c_str(), &info) == 0) return true;
    struct stat link {};
    if (lower != 'c' || syscalls().lstat(root.c_str(), &link) == 0) return false;
    root = prefix + "/drive_c";
    return syscalls().stat(root.c_str(), &info) == 0;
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
    resolved.stamp = FileStamp::of(info);
    return resolved;
}

} // namespace

std::string ResolvedPath::long_path() const {
    if (host_path) return utf16_to_ansi(utf8_to_utf16(host).value_or(std::u16string()));
    std::string path(1, static_cast<char>(drive & ~0x20));
    path += ":\\";
    for (std::size_t i = 0; i < long_names.size(); ++i) {
        if (i > 0) path += '\\';
        path += long_names[i];
    }
    return path;
}

std::string ResolvedPath::short_path() const {
    if (host_path) return utf16_to_ansi(utf8_to_utf16(host).value_or(std::u16string()));
    return short_spelling;
}

std::u16string ResolvedPath::wide_long_path() const {
    if (host_path) return utf8_to_utf16(host).value_or(std::u16string());
    std::u16string path(1, static_cast<char16_t>(drive));
    path += u":\\";
    for (std::size_t i = 0; i < wide_names.size(); ++i) {
        if (i > 0) path += u'\\';
        path += wide_names[i];
    }
    if (is_folder && trailing_separator && !wide_names.empty()) path += u'\\';
    return path;
}

std::u16string ResolvedPath::wide_short_path() const { return ansi_to_utf16(short_path()); }

std::optional<ResolvedPath> resolve_path(std::u16string_view path) {
    if (path.empty() || path.size() > kMaxWidePath) return std::nullopt;
    if (path[0] == u'/') return resolve_host_path(path);
    if (path.size() < 2 || path[1] != u':' || !is_ascii_letter(path[0])) return std::nullopt;
    std::u16string_view rest = path.substr(2);
    if (!rest.empty() && !is_separator(rest[0])) return std::nullopt;  // "C:name" is relative to a current folder

    ResolvedPath resolved;
    resolved.drive = static_cast<char>(path[0]);
    resolved.short_spelling = {resolved.drive, ':'};
    resolved.trailing_separator = !rest.empty() && is_separator(rest.back());
    // Every level's host path is a prefix of the next: one string and the
    // length of each level, so that ".." goes back by name as on Windows.
    // Each level is stat-ed once: that stat checks its cached listing and,
    // at the last level, tells what the path names.
    std::string host;
    struct stat info {};
    if (!drive_root(path[0], host, info)) return std::nullopt;
    bool have_info = true;  // info is the stat of host
    std::vector<std::size_t> levels{host.size()};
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
        const std::u16string_view name = without_trailing_dots_and_spaces(raw);
        if (name.empty()) return std::nullopt;
        if (name == u"." || name == u"..") resolved.short_spelling += name == u"." ? "." : "..";
        if (name == u".") continue;
        if (name == u"..") {
            if (levels.size() > 1) {
                levels.pop_back();
                host.resize(levels.back());
                resolved.long_names.pop_back();
                resolved.short_names.pop_back();
                resolved.wide_names.pop_back();
                have_info = false;
            }
            continue;
        }
        if (!have_info && syscalls().stat(host.c_str(), &info) != 0) return std::nullopt;
        const auto listing = folder_listing(host, info);
        if (!listing) return std::nullopt;
        const FolderEntry* entry = listing->find(name);
        if (entry == nullptr || host.size() + 1 + entry->disk.size() >= PATH_MAX) return std::nullopt;
        host += '/';
        host += entry->disk;
        levels.push_back(host.size());
        resolved.long_names.push_back(utf16_to_ansi(entry->wide));
        resolved.short_names.push_back(entry->short_name);
        resolved.wide_names.push_back(entry->wide);
        resolved.short_spelling += entry->short_name;
        if (syscalls().stat(host.c_str(), &info) != 0) return std::nullopt;
        have_info = true;
    }

    if (!have_info && syscalls().stat(host.c_str(), &info) != 0) return std::nullopt;
    resolved.is_folder = S_ISDIR(info.st_mode);
    resolved.stamp = FileStamp::of(info);
    if (resolved.trailing_separator && !resolved.is_folder) return std::nullopt;
    resolved.host = std::move(host);
    return resolved;
}

std::optional<ResolvedPath> resolve_ansi_path(std::string_view ansi_path) {
    if (ansi_path.size() > kMaxWidePath) return std::nullopt;
    return resolve_path(ansi_to_utf16(ansi_path));
}

} // namespace vandrel::posix
