// POSIX stand-in: where a key named by a root and a path lies in the prefix's hives,
// as a 32-bit program sees it (the registry redirection of a 64-bit prefix).
#ifndef VANDREL_POSIX_REGISTRY_VIEW_H
#define VANDREL_POSIX_REGISTRY_VIEW_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/registry/registry_store.h"
#include "platform/posix/win32_types.h"

namespace vandrel::posix::reg {

struct KeyLocation {
    HiveId hive = HiveId::user;
    std::u16string path; // '\'-separated, no leading or trailing separator
};

// The location of a predefined root; nullopt for any other handle.
std::optional<KeyLocation> predefined_root(HKEY root);

// The path below a location: ANSI text converted, separators tidied.
// nullopt when the text is not a valid key path (an empty part inside it).
std::optional<KeyLocation> below(const KeyLocation& base, const char* sub_key);

// HKLM\Software\X of a 64-bit prefix is Software\Wow6432Node\X for a 32-bit program;
// Software\Classes is shared but for the few class keys that are redirected too.
std::u16string redirected(std::u16string_view path, bool win64);

} // namespace vandrel::posix::reg

#endif
