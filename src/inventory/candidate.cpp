// The short names of the inventory's sources.
#include "inventory/candidate.h"

namespace vandrel::inventory {

// Maps each source to the fixed short name that stands for it in text.
const char* SourceName(Source source) {
    switch (source) {
    case Source::kStartMenu: return "start-menu";
    case Source::kRegisteredApps: return "registered-apps";
    case Source::kAppPaths: return "app-paths";
    case Source::kProgId: return "progid";
    case Source::kUninstall: return "uninstall";
    case Source::kVendor: return "vendor";
    case Source::kFolder: return "folder";
    case Source::kClassic: return "classic";
    case Source::kStored: return "stored";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new source lacks a name.
    return "";
}

} // namespace vandrel::inventory
