// What an executable file says about itself: its version resource and its machine type.
#ifndef VANDREL_INVENTORY_FILE_FACTS_H
#define VANDREL_INVENTORY_FILE_FACTS_H

#include <optional>
#include <string>

#include "inventory/browser_family.h"
#include "inventory/wide_text.h"

namespace vandrel::inventory {

struct VersionFacts {
    VersionStrings strings;
    WideString version;  // the version users see: the string's leading word, else the fixed product version
};

// The version resource of the file, read through the wide version calls, or
// nothing when it has none. The strings come from one string table: the
// translation chosen for the user's language (ChooseTranslation), else the
// other listed ones, else the usual US English and neutral tables.
std::optional<VersionFacts> ReadVersionFacts(const WideString& path);

// "x86", "x64" or "arm64" from the PE header's machine field; empty for anything else.
std::string MachineOf(const WideString& path);

// Whether the path names an existing file (not a folder).
bool IsFile(const WideString& path);

} // namespace vandrel::inventory

#endif
