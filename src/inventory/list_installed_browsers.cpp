// ListInstalledBrowsers: every source read, the files grouped, each identified, the default marked.
#include <algorithm>
#include <numeric>

#include "inventory/browser_record.h"
#include "inventory/default_browser.h"
#include "inventory/file_facts.h"
#include "inventory/file_identity.h"
#include "inventory/sources.h"
#include "vandrel_browsers.h"

namespace vandrel {
namespace {

using namespace inventory;

// Builds the list of installed browsers in one pass. The hives and folders are gathered once into
// a Machine, which every source that needs it reads; the candidates are then grouped by file
// identity, and each group becomes at most one record. The default browser is matched by the same
// identity function as the groups, so a different spelling of its path still finds its record.
Machine find_machine() {
    Machine machine;
    machine.install_hives = InstallHives();
    machine.classes_hives = ClassesHives();
    machine.folders = FindFolders();
    return machine;
}

// The order matters: GroupByFile keeps the first spelling found as a group's path, and its
// candidates stay in this order.
Candidates all_candidates(const Machine& machine) {
    Candidates candidates;
    AddStartMenu(machine, candidates);
    AddRegisteredApps(machine, candidates);
    AddAppPaths(machine, candidates);
    AddProgIds(machine, candidates);
    AddUninstall(machine, candidates);
    AddVendorKeys(machine, candidates);
    AddInstallFolders(machine, candidates);
    AddClassic(candidates);
    AddStored(candidates);
    return candidates;
}

// An empty result tells GroupByFile to drop the candidate.
WideString identity_of_file(const WideString& path) { return IsFile(path) ? IdentityOf(path) : WideString(); }

} // namespace

std::vector<InstalledBrowser> ListInstalledBrowsers() {
    const Machine machine = find_machine();
    const std::vector<FileGroup> groups = GroupByFile(all_candidates(machine), identity_of_file);

    const WideString default_path = DefaultBrowserPath(machine);
    const WideString default_identity = default_path.empty() ? WideString() : identity_of_file(default_path);

    std::vector<InstalledBrowser> records;
    for (const FileGroup& group : groups) {
        std::optional<InstalledBrowser> record = BuildRecord(group, machine.folders);
        if (!record) continue;
        record->is_default = !default_identity.empty() && group.identity == default_identity;
        records.push_back(std::move(*record));
    }
    // Machine installs first, then the user's; by path within each, compared in lower case
    // (each record's key made once).
    std::vector<WideString> keys;
    keys.reserve(records.size());
    for (const InstalledBrowser& record : records) keys.push_back(ToLower(FromUtf8(record.path)));
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (records[a].scope != records[b].scope) return records[a].scope == "machine";
        return keys[a] < keys[b];
    });
    std::vector<InstalledBrowser> sorted;
    sorted.reserve(records.size());
    for (const std::size_t at : order) sorted.push_back(std::move(records[at]));
    return sorted;
}

} // namespace vandrel
