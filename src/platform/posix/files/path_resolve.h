// POSIX stand-in: Windows paths of the prefix ("C:\...", or "/..." as it stands) resolved to files on disk.
#ifndef VANDREL_POSIX_PATH_RESOLVE_H
#define VANDREL_POSIX_PATH_RESOLVE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/file_stamp.h"
#include "platform/posix/files/folder_cache.h"
#include "platform/posix/win32_types.h"

namespace vandrel::posix {

// An existing file or folder that a Windows path names, with the spellings of
// each of its names.
struct ResolvedPath {
    std::string host;                   // the file on disk, a UTF-8 POSIX path
    bool is_folder = false;
    bool read_only = false;             // the owner may not write it
    FileStamp stamp;                    // of the file or folder, from the stat that found it (see PathNeeds)
    // Not 0 when what it is came from a watched cache entry instead of a
    // stat (the stamp is then empty): that entry's serial. While a later
    // lookup gives the same serial, the file has not changed in between.
    std::uint64_t serial = 0;
    bool host_path = false;             // given as "/...": no drive, no names below
    char drive = 0;                     // the drive letter as given
    bool trailing_separator = false;    // the path ended in '\' or '/'
    // The names below the drive, as the cached listings hold them.
    std::size_t name_count() const { return entries.size(); }
    const std::string& short_name(std::size_t index) const { return entries.at(index)->short_name; }  // 8.3, ASCII
    const std::u16string& wide_name(std::size_t index) const { return entries.at(index)->wide; }  // as on disk
    // The path as given with every name in its 8.3 form: the drive letter,
    // separators (doubled ones too, '/' as '/'), "." and ".." stay as they were.
    std::string short_spelling;

    // A name as on disk in ANSI, '?' where the code page has no character.
    std::string long_name(std::size_t index) const;
    // "X:\long\names" with the drive letter in upper case.
    std::string long_path() const;
    // The short spelling (a "/..." path as it stands).
    std::string short_path() const;
    // The drive as given, the names as on disk; a folder keeps a trailing separator.
    std::u16string wide_long_path() const;
    std::u16string wide_short_path() const;

    // Filled by the resolver: the entry of each name, and the listings that hold them.
    std::vector<const FolderEntry*> entries;
    std::vector<std::shared_ptr<const CachedEntry>> listings;
};

// What the caller uses of the file found: its stamp (read with a stat at
// every lookup), or only what it is and whether it is read-only (kept by
// watches where it can be, leaving the stamp empty and giving a serial).
enum class PathNeeds { stamp, attributes };

// Drive letters go through the prefix's dosdevices links (drive_c for a
// missing c: link). Each component matches its name on disk exactly first,
// then without regard to case, then by its 8.3 name; "." and ".." are taken
// by name, trailing dots and spaces of a component are dropped, symbolic
// links are followed (the system bounds loops). Nothing when the path names
// no existing file or folder, is relative, or exceeds 32767 units.
std::optional<ResolvedPath> resolve_path(std::u16string_view path, PathNeeds needs);
std::optional<ResolvedPath> resolve_path(std::u16string_view path);
std::optional<ResolvedPath> resolve_ansi_path(std::string_view ansi_path, PathNeeds needs = PathNeeds::stamp);

// A resolution, or the error Windows gives for a path that names nothing:
// ERROR_FILE_NOT_FOUND when the folder its last name would be in exists,
// else ERROR_PATH_NOT_FOUND. A drive path learns both from one walk.
struct PathLookup {
    std::optional<ResolvedPath> found;
    DWORD error = 0;
};
PathLookup look_up_path(std::u16string_view path, PathNeeds needs = PathNeeds::stamp);

// The cached listing of the folder a lookup just found, reached through the
// listing that named it (no walk of the way again), or null when that is no
// readable folder.
std::shared_ptr<const CachedEntry> listing_of(const ResolvedPath& folder);

} // namespace vandrel::posix

#endif
