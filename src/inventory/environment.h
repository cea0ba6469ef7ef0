// The machine's folders and variables as the inventory uses them.
#ifndef VANDREL_INVENTORY_ENVIRONMENT_H
#define VANDREL_INVENTORY_ENVIRONMENT_H

#include <vector>

#include "inventory/wide_text.h"

namespace vandrel::inventory {

// %Variables% expanded as the system does; the text unchanged when that fails.
WideString ExpandVariables(const WideString& text);

// The executable a command line, icon value or path value names, with its
// variables expanded; empty when it names none.
WideString PathOfValue(const WideString& text);

struct Folders {
    std::vector<WideString> program_files;  // both bitnesses, without a trailing backslash
    WideString local_app_data;              // the user's AppData\Local, or empty
    WideString profile;                     // the user's profile folder, or empty
};

// Read once per inventory: Program Files from the registry of both views, the local application data from the shell.
Folders FindFolders();

// Whether path lies below folder (case-insensitive; an empty folder holds nothing).
bool IsBelow(const WideString& path, const WideString& folder);

} // namespace vandrel::inventory

#endif
