// The Capabilities keys that browsers register, and the ProgIds they name.
#ifndef VANDREL_INVENTORY_CAPABILITIES_H
#define VANDREL_INVENTORY_CAPABILITIES_H

#include <string>
#include <vector>

#include "inventory/candidate.h"

namespace vandrel::inventory {

struct CapabilitiesKey {
    Hive hive;
    WideString path;      // below the hive's root
    WideString name;      // the StartMenuInternet or registered name
    Source source;        // kStartMenu or kRegisteredApps
};

// Every StartMenuInternet entry's Capabilities, then every RegisteredApplications target, hive by hive.
std::vector<CapabilitiesKey> FindCapabilities(const Machine& machine);

// The ProgIds a Capabilities key names: URLAssociations http and https, then FileAssociations .htm and .html.
std::vector<WideString> CapabilityProgIds(const CapabilitiesKey& key, bool with_files);

// The StartMenuInternet key of every hive: the HKLM views, then HKCU.
WideString StartMenuInternetPath();

} // namespace vandrel::inventory

#endif
