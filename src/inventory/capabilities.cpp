// Finding the Capabilities keys of StartMenuInternet and RegisteredApplications.
#include "inventory/capabilities.h"

namespace vandrel::inventory {

// Collects the registry keys where browsers declare what they can open, then reads the ProgIds out
// of them. FindCapabilities only builds hive and path pairs; CapabilityProgIds takes one such pair
// and opens the association keys below it.
WideString StartMenuInternetPath() { return Wide("Software\\Clients\\StartMenuInternet"); }

std::vector<CapabilitiesKey> FindCapabilities(const Machine& machine) {
    std::vector<CapabilitiesKey> keys;
    for (const Hive& hive : machine.install_hives) {
        const ReadKey clients(hive, StartMenuInternetPath());
        for (const WideString& name : clients.SubKeyNames()) {
            // The Capabilities key is not opened here, so an entry without one is listed too.
            keys.push_back({hive, StartMenuInternetPath() + Wide("\\") + name + Wide("\\Capabilities"), name,
                            Source::kStartMenu});
        }
    }
    for (const Hive& hive : machine.install_hives) {
        const ReadKey registered(hive, Wide("Software\\RegisteredApplications"));
        for (const auto& [name, target] : registered.StringValues()) {
            const WideString path = Trim(target);
            // Targets are relative to the hive's root, so blank ones and those with a leading
            // backslash are dropped.
            if (!path.empty() && path[0] != '\\') keys.push_back({hive, path, name, Source::kRegisteredApps});
        }
    }
    return keys;
}

std::vector<WideString> CapabilityProgIds(const CapabilitiesKey& key, bool with_files) {
    std::vector<WideString> prog_ids;
    const ReadKey urls(key.hive, key.path + Wide("\\URLAssociations"));
    for (const char* scheme : {"http", "https"}) {
        // One ProgId registered for both schemes appears twice in the result, and a blank value is
        // added as an empty string.
        if (std::optional<WideString> prog_id = urls.String(Wide(scheme))) prog_ids.push_back(Trim(*prog_id));
    }
    if (with_files) {
        const ReadKey files(key.hive, key.path + Wide("\\FileAssociations"));
        for (const char* extension : {".htm", ".html"}) {
            if (std::optional<WideString> prog_id = files.String(Wide(extension))) prog_ids.push_back(Trim(*prog_id));
        }
    }
    return prog_ids;
}

} // namespace vandrel::inventory
