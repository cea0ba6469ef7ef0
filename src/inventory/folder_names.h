// The names one folder holds, listed once, to tell which of many sub folders cannot be there
// without looking each of them up.
#ifndef VANDREL_INVENTORY_FOLDER_NAMES_H
#define VANDREL_INVENTORY_FOLDER_NAMES_H

#include <optional>
#include <string_view>
#include <vector>

#include "inventory/wide_text.h"

namespace vandrel::inventory {

class FolderNames {
public:
    // Every name of the folder; nothing when it cannot be listed.
    static std::optional<FolderNames> Read(const WideString& folder);

    // False only when the folder holds nothing that name can reach: the name is plain (no
    // '~' of an 8.3 name, no trailing dot or space that a lookup drops, not "." or "..") and
    // no name differs from it only in the case of ASCII letters. A character beyond ASCII, on
    // either side, is taken to match any, since case rules beyond ASCII are the system's.
    bool MayHold(WideView name) const;

private:
    std::vector<WideString> ascii_;   // the ASCII names, lower-cased and sorted
    std::vector<WideString> others_;  // the rest, as listed
};

// Where the name after a path's last separator starts; nothing when the path has no
// separator, ends with one or doubles the one before its name.
std::optional<std::size_t> LastNameAt(WideView path);

} // namespace vandrel::inventory

#endif
