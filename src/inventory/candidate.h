// A path that one source of the inventory names, with what the source says about it.
#ifndef VANDREL_INVENTORY_CANDIDATE_H
#define VANDREL_INVENTORY_CANDIDATE_H

#include <optional>
#include <string>
#include <vector>

#include "inventory/environment.h"
#include "inventory/registry_reader.h"
#include "inventory/wide_text.h"

namespace vandrel::inventory {

// The sources, in the order found_by lists them.
enum class Source {
    kStartMenu,
    kRegisteredApps,
    kAppPaths,
    kProgId,
    kUninstall,
    kVendor,
    kFolder,
    kClassic,
    kStored,
};
constexpr int kSourceCount = 9;

// "start-menu", "registered-apps", "app-paths", "progid", "uninstall", "vendor", "folder", "classic", "stored".
const char* SourceName(Source source);

struct Candidate {
    WideString path;             // variables expanded; checked later
    Source source = Source::kStored;
    std::optional<Scope> scope;  // whose registration named it; none for the classic discovery and the stored list
    std::string channel;         // the channel the registration names, or empty
};

// What every source reads from, found once.
struct Machine {
    std::vector<Hive> install_hives;  // HKLM views, then HKCU
    std::vector<Hive> classes_hives;  // HKCU, then HKLM views
    Folders folders;
};

using Candidates = std::vector<Candidate>;

} // namespace vandrel::inventory

#endif
