// POSIX stand-in: the table of open registry key handles.
#ifndef VANDREL_POSIX_REGISTRY_HANDLES_H
#define VANDREL_POSIX_REGISTRY_HANDLES_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/registry/registry_view.h"

namespace vandrel::posix::reg {

struct OpenKey {
    KeyLocation location; // in the hive, after redirection
    REGSAM access = 0;
    // Sub key names from the last enumeration, valid while the hive has this generation.
    std::uint64_t generation = 0;
    std::shared_ptr<const std::vector<std::u16string>> sub_keys;
    // Where the key stands in the hive's index, valid while the hive has this generation,
    // so that reads through the handle need no search.
    std::uint64_t place_generation = 0;
    Hive::KeyRef place;
    // The values from the last enumeration, valid while the hive has this generation.
    std::uint64_t values_generation = 0;
    std::shared_ptr<const std::vector<ParsedValue>> values;
};

HKEY add_handle(OpenKey key);
// A copy of the key behind a handle; predefined roots give their location with all access.
std::optional<OpenKey> find_handle(HKEY key);
// Keeps what an enumeration learnt.
void update_handle(HKEY key, const OpenKey& updated);
bool remove_handle(HKEY key);
// How many handles are open now (tests check that every way out closes its keys).
std::size_t open_handle_count();

} // namespace vandrel::posix::reg

#endif
