// POSIX stand-in: the per-process cache of folder listings (and file attributes), kept exact by watches or else by stats.
#ifndef VANDREL_POSIX_FOLDER_CACHE_H
#define VANDREL_POSIX_FOLDER_CACHE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/file_stamp.h"
#include "platform/posix/files/folder_listing.h"

namespace vandrel::posix {

// A name the system looks up in a watched folder on the way to a cached one.
struct WatchedLookup {
    int watch;
    std::string name;
};

// The lookups on the way to a cached entry, the last first: an entry below a watched
// folder shares the folder's way and adds one lookup, instead of a copy of the way each.
struct WayStep {
    WatchedLookup lookup;
    std::shared_ptr<const WayStep> before;
};

// The listing of one folder as a host path reaches it, or the attributes of
// one regular file (no listing).
struct CachedEntry {
    std::string host;
    // For a watched folder reached through symbolic links: host as the system resolves it,
    // without them (their watches report a link changing); else empty.
    std::string real;
    std::shared_ptr<const FolderListing> listing;
    bool is_folder = true;
    bool read_only = false;             // the owner may not write it
    // Watched: every folder the system looks a name up in to reach host, and
    // host itself, is watched, so the listing holds until an event says
    // otherwise and serves without a system call. Else it holds while a stat
    // of host gives the stamp it was read under, once that stamp is settled.
    bool watched = false;
    FileStamp stamp;
    // The folder had last changed two seconds or more before it was read. A
    // later change within the same tick of the file system's clock (seconds
    // on some) could leave the stamp as it was, so an unsettled listing is
    // read again at each use.
    bool settled = false;
    int watch = -1;                     // on the folder or file itself
    // Given when the entry is cached, never twice: while a watched entry of
    // that serial stays, nothing about the file or folder has changed since
    // its watch was set (a file's data included).
    std::uint64_t serial = 0;
    std::shared_ptr<const WayStep> chain; // the lookups that lead to it
};

// Takes in the changes made since the last lookup began; every call that
// resolves paths makes it first. Gives the cache's generation after that.
std::uint64_t begin_lookups();

// Moves on whenever an entry leaves the cache (a change reported, the
// bounds, a clear, every watch in doubt), never when one is added. While it
// stands, every watched entry in the cache is as it was, so a walk that used
// only watched entries gives the same answer again.
std::uint64_t folder_cache_generation();

// The listing of the folder at host (an absolute path; a relative one is
// never watched), or null when that is no readable folder. parent is the
// cached folder whose listing named it as name, with plain_folder as that
// listing told; null for a drive's root. A watched listing costs no system
// call; any other takes a stat, and a folder read when it changed.
std::shared_ptr<const CachedEntry> cached_folder(const std::string& host, const CachedEntry* parent,
                                                  std::string_view name, bool plain_folder);

// What a file or folder is, when that is known without a system call or
// with a watch more: a folder's from its watched listing, a regular file's
// (plain_file, as the watched parent's listing named it) from a watch on
// the file and a stat taken once. Nothing for anything else: the caller stats.
struct EntryAttributes {
    bool is_folder;
    bool read_only;
    std::uint64_t serial;  // of the watched entry that holds them
};
std::optional<EntryAttributes> cached_attributes(const std::string& host, const CachedEntry* parent,
                                                 std::string_view name, bool plain_file);

// Forgets every cached listing and its watches (tests and the benchmark start cold with it).
void clear_folder_listings();

// The cache's bounds: at most this many entries (listings and file attributes) and about this many bytes
// (the newest listing stays whatever its size). Tests lower them to reach
// eviction; the defaults hold some thousands of folders. A folder path
// reached through a symbolic link loop has a new spelling at every depth;
// the bounds keep such walks from growing the cache for ever.
struct FolderCacheBounds {
    std::size_t folders = 65536;
    std::size_t bytes = std::size_t{32} << 20;
};
void set_folder_cache_bounds(FolderCacheBounds bounds);

} // namespace vandrel::posix

#endif
