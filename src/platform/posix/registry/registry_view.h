// POSIX stand-in: where a key named by a root and a path lies in the prefix's hives, in the
// registry view asked for (the 32-bit or the 64-bit one of a 64-bit prefix), links followed.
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

// Where the first '\' at or after from is in a path; npos when there is none.
std::size_t find_separator(std::u16string_view path, std::size_t from = 0);

// Whether a handle is one of the predefined roots predefined_root knows.
inline bool is_predefined_root(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE;
}

// The location of a predefined root; nullopt for any other handle.
std::optional<KeyLocation> predefined_root(HKEY root);

// The path below a location, separators tidied. nullopt when the text is not a valid
// key path (an empty part inside it).
std::optional<KeyLocation> below(const KeyLocation& base, std::u16string_view sub_key);

// Where a sub key named below a base lies in the view the access asks for: the 32-bit view
// (the default of this 32-bit layer) of a 64-bit prefix's machine hive has HKLM\Software\X
// at Software\Wow6432Node\X and the class keys Windows keeps per view below
// Software\Classes\Wow6432Node; KEY_WOW64_64KEY sees the hive as it is. Only the parts the
// sub key names are redirected, so a key opened in one view keeps its sub keys there.
// Symbolic-link keys on the way are followed, as Wine's shared keys are links.
// nullopt for an invalid path or a link loop.
std::optional<KeyLocation> locate(const KeyLocation& base, std::u16string_view sub_key, REGSAM access,
                                  const Hive& hive);

} // namespace vandrel::posix::reg

#endif
