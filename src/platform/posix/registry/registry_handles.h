// POSIX stand-in: the table of open registry key handles.
#ifndef VANDREL_POSIX_REGISTRY_HANDLES_H
#define VANDREL_POSIX_REGISTRY_HANDLES_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/registry/registry_view.h"

namespace vandrel::posix::reg {

// What an open key learnt about itself; each part is valid while the hive has the
// generation it was learnt at.
struct KeyCache {
    // Sub key names (and places) from the last enumeration.
    std::uint64_t generation = 0;
    std::shared_ptr<const Hive::SubKeyList> sub_keys;
    // Positions in that list where an open of a sub key by name is likely to be: the last
    // name enumerated, and the one after the last sub key opened by its name from the list.
    std::size_t enumerated = 0;
    std::size_t next_open = 0;
    // Where the key stands in the hive's index, so that reads through the handle need no
    // search. Read and written under the store's lock (see place_of), not the key's mutex.
    std::uint64_t place_generation = 0;
    Hive::KeyRef place;
    // The values from the last enumeration.
    std::uint64_t values_generation = 0;
    std::shared_ptr<const std::vector<ParsedValue>> values;
};

// One open key, shared by the table and the calls using it: a call keeps it alive even
// when another thread closes the handle meanwhile.
struct OpenKey {
    OpenKey(KeyLocation where, REGSAM rights) : location(std::move(where)), access(rights) {}
    const KeyLocation location; // in the hive, after redirection
    const REGSAM access;
    // Several threads may use one handle: cache is read and written under mutex only, but
    // for its place, which the store's lock guards.
    std::mutex mutex;
    KeyCache cache;
};

// Null when the table is full.
HKEY add_handle(std::shared_ptr<OpenKey> key);
// The key behind a handle; predefined roots give their location with all access (and a
// cache of their own for this call). Null for a handle not open.
std::shared_ptr<OpenKey> find_handle(HKEY key);
bool remove_handle(HKEY key);
// How many handles are open now (tests check that every way out closes its keys).
std::size_t open_handle_count();

} // namespace vandrel::posix::reg

#endif
