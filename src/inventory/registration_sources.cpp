// The sources that read what browsers register as browsers: StartMenuInternet,
// RegisteredApplications and the ProgIds of their associations.
#include <set>

#include "inventory/capabilities.h"
#include "inventory/channel.h"
#include "inventory/classes.h"
#include "inventory/sources.h"

namespace vandrel::inventory {
namespace {

// Turns browser registrations into candidates, each carrying the scope of the hive it was read
// from and a channel taken from its names. Values that hold a path go straight through add_value,
// which drops missing values and those without a usable path. ProgIds go through add_prog_id
// first, which looks up their open command in the classes hives. The same file may be added
// several times, by one function or by several; merging is left to the grouping step.
void add_value(Candidates& out, const std::optional<WideString>& value, Source source, Scope scope,
               const std::string& channel) {
    if (!value) return;
    WideString path = PathOfValue(*value);
    if (!path.empty()) out.push_back({std::move(path), source, scope, channel});
}

// The path the ProgId's open command names.
void add_prog_id(const Machine& machine, Candidates& out, const WideString& prog_id, Source source,
                 const std::string& channel) {
    if (std::optional<ClassCommand> command = OpenCommandOf(machine.classes_hives, prog_id)) {
        // A channel named by the ProgId itself is more specific than the one passed in, which is
        // only the fallback.
        const std::string own = ChannelOfProgId(prog_id);
        add_value(out, command->command, source, command->scope, own.empty() ? channel : own);
    }
}

} // namespace

void AddStartMenu(const Machine& machine, Candidates& out) {
    for (const Hive& hive : machine.install_hives) {
        const ReadKey clients(hive, StartMenuInternetPath());
        for (const WideString& name : clients.SubKeyNames()) {
            const std::string channel = ChannelOfStartMenuName(name);
            const ReadKey entry(clients.Get(), name, hive.view);
            // The command is the default value of its key, hence the empty name.
            add_value(out, ReadKey(entry.Get(), Wide("shell\\open\\command"), hive.view).String(WideString()),
                      Source::kStartMenu, hive.scope, channel);
            add_value(out, ReadKey(entry.Get(), Wide("Capabilities"), hive.view).String(Wide("ApplicationIcon")),
                      Source::kStartMenu, hive.scope, channel);
        }
    }
}

void AddRegisteredApps(const Machine& machine, Candidates& out) {
    for (const CapabilitiesKey& key : FindCapabilities(machine)) {
        // FindCapabilities can return keys of other sources too; they are skipped here, while
        // AddProgIds takes the ProgIds of all of them.
        if (key.source != Source::kRegisteredApps) continue;
        const std::string channel = ChannelOfStartMenuName(key.name);
        add_value(out, ReadString(key.hive, key.path, Wide("ApplicationIcon")), Source::kRegisteredApps,
                  key.hive.scope, channel);
        for (const WideString& prog_id : CapabilityProgIds(key, false)) {
            add_prog_id(machine, out, prog_id, Source::kRegisteredApps, channel);
        }
    }
}

void AddProgIds(const Machine& machine, Candidates& out) {
    // Collects all names first and resolves them afterwards, so that a ProgId named in several
    // places is looked up only once.
    std::vector<WideString> prog_ids;
    for (const CapabilitiesKey& key : FindCapabilities(machine)) {
        for (const WideString& prog_id : CapabilityProgIds(key, true)) prog_ids.push_back(prog_id);
    }
    for (const char* extension : {".html", ".htm"}) {
        const WideString path = Wide("Software\\Classes\\") + Wide(extension);
        for (const Hive& hive : machine.classes_hives) {
            const ReadKey key(hive, path);
            if (std::optional<WideString> prog_id = key.String(WideString())) prog_ids.push_back(Trim(*prog_id));
            // Here the ProgIds are the names of the values, not their data.
            for (const WideString& name : ReadKey(key.Get(), Wide("OpenWithProgids"), hive.view).ValueNames()) {
                prog_ids.push_back(name);
            }
        }
    }
    // Each ProgId once, in the order first named.
    std::set<WideString> seen;
    for (const WideString& prog_id : prog_ids) {
        // Registry names ignore case, so the lower-case form decides what is a repeat, while the
        // lookup uses the spelling first seen.
        if (prog_id.empty() || !seen.insert(ToLower(prog_id)).second) continue;
        add_prog_id(machine, out, prog_id, Source::kProgId, std::string());
    }
}

} // namespace vandrel::inventory
