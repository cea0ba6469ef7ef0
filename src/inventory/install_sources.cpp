// The sources that read what installers leave behind: App Paths, uninstall
// entries, the vendors' own keys and the install folders.
#include <map>

#include "inventory/channel.h"
#include "inventory/command_line.h"
#include "inventory/folder_names.h"
#include "inventory/sources.h"

namespace vandrel::inventory {
namespace {

// Collects candidate paths of browser executables from the registry and from well-known folders,
// each with its source, its scope and, where known, a channel. The four Add functions are
// independent of one another: each walks the install hives or folder roots of the Machine and
// appends to the shared Candidates list through add_path. Paths are often assembled by guesswork,
// from a folder and a known executable name, and are not checked for existence here; GroupByFile
// later drops those whose identity comes back empty. A registry key that cannot be opened lists no
// names, so its loop simply does not run.
const WideString& app_paths_key() {
    static const WideString path = Wide("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");
    return path;
}

// Drops empty paths, so callers can pass on what PathOfValue or joined returns without testing it
// first.
void add_path(Candidates& out, const WideString& path, Source source, std::optional<Scope> scope,
              const std::string& channel = std::string()) {
    if (!path.empty()) out.push_back({path, source, scope, channel});
}

bool is_folder(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder, trimmed, and the name after a separator; empty when the folder is blank.
// Written into path, whose room is reused.
void join_into(WideString& path, const WideString& folder, const WideString& name) {
    const WideView trimmed = TrimView(folder);
    path.assign(trimmed);
    if (path.empty()) return;
    if (path.back() != '\\') path += '\\';
    path += name;
}

WideString joined(const WideString& folder, const WideString& name) {
    WideString path;
    join_into(path, folder, name);
    return path;
}

// The Mozilla-style vendor roots: each sub key a brand with CurrentVersion and <version>\Main\PathToExe.
constexpr const char* kGeckoRoots[] = {"Software\\Mozilla", "Software\\Waterfox", "Software\\LibreWolf",
                                       "Software\\Moonchild Productions"};

// Pairs an updater's key with the executable that AddVendorKeys appends to the Application folder
// it finds there.
struct Updater {
    const char* client_state;  // the updater's ClientState key
    const char* exe;           // the browser in the Application folder
};
constexpr Updater kUpdaters[] = {
    {"Software\\Google\\Update\\ClientState", "chrome.exe"},
    {"Software\\BraveSoftware\\Update\\ClientState", "brave.exe"},
    {"Software\\Microsoft\\EdgeUpdate\\ClientState", "msedge.exe"},
};

// The install folders the browsers use, below Program Files, the local application data or its Programs folder.
constexpr const char* kInstallFolders[] = {
    "Google\\Chrome\\Application\\chrome.exe",
    "Google\\Chrome Beta\\Application\\chrome.exe",
    "Google\\Chrome Dev\\Application\\chrome.exe",
    "Google\\Chrome SxS\\Application\\chrome.exe",
    "Chromium\\Application\\chrome.exe",
    "BraveSoftware\\Brave-Browser\\Application\\brave.exe",
    "BraveSoftware\\Brave-Browser-Beta\\Application\\brave.exe",
    "BraveSoftware\\Brave-Browser-Dev\\Application\\brave.exe",
    "BraveSoftware\\Brave-Browser-Nightly\\Application\\brave.exe",
    "Vivaldi\\Application\\vivaldi.exe",
    "Microsoft\\Edge\\Application\\msedge.exe",
    "Microsoft\\Edge Beta\\Application\\msedge.exe",
    "Microsoft\\Edge Dev\\Application\\msedge.exe",
    "Microsoft\\Edge SxS\\Application\\msedge.exe",
    "Opera\\launcher.exe",
    "Opera beta\\launcher.exe",
    "Opera developer\\launcher.exe",
    "Opera GX\\launcher.exe",
    "Yandex\\YandexBrowser\\Application\\browser.exe",
    "Mozilla Firefox\\firefox.exe",
    "Firefox Developer Edition\\firefox.exe",
    "Firefox Nightly\\firefox.exe",
    "Waterfox\\waterfox.exe",
    "LibreWolf\\librewolf.exe",
    "Pale Moon\\palemoon.exe",
    "SeaMonkey\\seamonkey.exe",
    "Internet Explorer\\iexplore.exe",
};

} // namespace

// The list is built on the first call and shared from then on. AddUninstall tries each of these
// names in every install location it accepts, so a new entry adds one candidate per such folder.
const std::vector<WideString>& BrowserExeNames() {
    static const std::vector<WideString> names = [] {
        std::vector<WideString> list;
        for (const char* name : {"chrome.exe", "msedge.exe", "brave.exe", "vivaldi.exe", "launcher.exe", "opera.exe",
                                 "browser.exe", "firefox.exe", "waterfox.exe", "librewolf.exe", "palemoon.exe",
                                 "seamonkey.exe", "iexplore.exe"}) {
            list.push_back(Wide(name));
        }
        return list;
    }();
    return names;
}

void AddAppPaths(const Machine& machine, Candidates& out) {
    for (const Hive& hive : machine.install_hives) {
        const ReadKey app_paths(hive, app_paths_key());
        for (const WideString& name : app_paths.SubKeyNames()) {
            // The empty name reads the sub key's default value, which holds the path of the
            // executable.
            const std::optional<WideString> value = ReadKey(app_paths.Get(), name, hive.view).String(WideString());
            if (value) add_path(out, PathOfValue(*value), Source::kAppPaths, hive.scope);
        }
    }
}

namespace {

// A folder that this many entries name in one parent is checked in the parent's listing.
constexpr std::size_t kListedParent = 8;

// Which folders that uninstall entries name exist, told entry by entry as they are read:
// once a parent has been named by kListedParent of them it is listed, and a folder that
// its listing cannot hold is passed over; any other is looked up. Nothing of the entries
// is kept: a machine may hold thousands, most of them no browser's and many stale.
class FolderCheck {
public:
    bool Exists(WideView folder) {
        if (const std::optional<std::size_t> name = LastNameAt(folder)) {
            const WideView parent_path = folder.substr(0, *name - 1);
            auto parent = parents_.find(parent_path);
            if (parent == parents_.end()) parent = parents_.emplace(WideString(parent_path), Parent()).first;
            if (++parent->second.count == kListedParent) parent->second.listing = FolderNames::Read(parent->first);
            if (parent->second.listing && !parent->second.listing->MayHold(folder.substr(*name))) return false;
        }
        return is_folder(WideString(folder));
    }

private:
    struct Parent {
        std::size_t count = 0;
        std::optional<FolderNames> listing;
    };
    std::map<WideString, Parent, std::less<>> parents_;
};

} // namespace

void AddUninstall(const Machine& machine, Candidates& out) {
    const WideString uninstall = Wide("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    // Named once: a machine may hold thousands of entries.
    const WideString display_icon = Wide("DisplayIcon");
    const WideString install_location = Wide("InstallLocation");
    const WideString probe = Wide("x.exe");
    FolderCheck folders;
    WideString probe_path; // room reused by every entry
    for (const Hive& hive : machine.install_hives) {
        const ReadKey keys(hive, uninstall);
        keys.ForEachSubKey([&](const WCHAR* name, std::size_t) {
            const ReadKey key(keys.Get(), name, hive.view);
            if (std::optional<WideString> icon = key.String(display_icon)) {
                add_path(out, PathOfValue(*icon), Source::kUninstall, hive.scope);
            }
            std::optional<WideString> location = key.String(install_location);
            if (!location) return;
            // Copied only when blanks are trimmed off.
            WideString folder = std::move(*location);
            const WideView trimmed = TrimView(folder);
            if (trimmed.size() != folder.size()) folder = WideString(trimmed);
            if (folder.empty()) return;
            if (folder.find('%') != WideString::npos) folder = ExpandVariables(folder);
            // Only a full path (a relative location would be looked up in the current folder).
            join_into(probe_path, folder, probe);
            const bool full = probe_path.find('%') == WideString::npos ? NamesAbsolutePath(probe_path)
                                                                        : !PathOfValue(probe_path).empty();
            if (!full) return;
            // Looked up without trailing separators.
            std::size_t checked = folder.size();
            while (checked > 3 && folder[checked - 1] == '\\') --checked;
            if (!folders.Exists(WideView(folder).substr(0, checked))) return;
            for (const WideString& exe : BrowserExeNames()) {
                add_path(out, joined(folder, exe), Source::kUninstall, hive.scope);
            }
        });
    }
}

// Reads two registry layouts: the brand keys with a CurrentVersion, then the updaters' client
// keys, where the browser's path has to be derived from the uninstall command.
void AddVendorKeys(const Machine& machine, Candidates& out) {
    for (const Hive& hive : machine.install_hives) {
        for (const char* root : kGeckoRoots) {
            const ReadKey vendor(hive, Wide(root));
            for (const WideString& brand : vendor.SubKeyNames()) {
                const ReadKey brand_key(vendor.Get(), brand, hive.view);
                const std::optional<WideString> current = brand_key.String(Wide("CurrentVersion"));
                // The version becomes one part of a sub key path, so a backslash in it would lead
                // to a deeper key than the brand's own version key.
                if (!current || Trim(*current).empty() || current->find('\\') != WideString::npos) continue;
                const std::optional<WideString> exe =
                    ReadKey(brand_key.Get(), Trim(*current) + Wide("\\Main"), hive.view).String(Wide("PathToExe"));
                if (!exe) continue;
                // A version such as "115.6.0esr (x64 en-US)" marks the channel as "esr"; otherwise
                // it stays empty.
                const bool esr = ContainsLower(*current, Wide("esr"));
                add_path(out, PathOfValue(*exe), Source::kVendor, hive.scope, esr ? "esr" : "");
            }
        }
        for (const Updater& updater : kUpdaters) {
            const ReadKey clients(hive, Wide(updater.client_state));
            for (const WideString& guid : clients.SubKeyNames()) {
                const ReadKey client(clients.Get(), guid, hive.view);
                const std::optional<WideString> uninstall = client.String(Wide("UninstallString"));
                if (!uninstall) continue;
                const WideString setup = PathOfValue(*uninstall);
                const WideString marker = Wide("\\application\\");
                // The offset found in the lower-case copy is applied to the original text, so
                // ToLower must keep the length unchanged.
                const std::size_t at = ToLower(setup).find(marker);
                if (at == WideString::npos) continue;
                // Keeps everything through the marker: "C:\Program
                // Files\Google\Chrome\Application\120.0\Installer\setup.exe" becomes "C:\Program
                // Files\Google\Chrome\Application\chrome.exe".
                const WideString exe = setup.substr(0, at + marker.size()) + Wide(updater.exe);
                const std::optional<WideString> ap = client.String(Wide("ap"));
                add_path(out, exe, Source::kVendor, hive.scope, ap ? ChannelOfUpdaterTag(*ap) : std::string());
            }
        }
    }
}

void AddInstallFolders(const Machine& machine, Candidates& out) {
    struct Root {
        WideString folder;
        Scope scope;
    };
    std::vector<Root> roots;
    for (const WideString& folder : machine.folders.program_files) roots.push_back({folder, Scope::kMachine});
    // Without this test an empty folder would turn the second root into "\Programs", a path on the
    // current drive.
    if (!machine.folders.local_app_data.empty()) {
        roots.push_back({machine.folders.local_app_data, Scope::kUser});
        roots.push_back({machine.folders.local_app_data + Wide("\\Programs"), Scope::kUser});
    }
    for (const Root& root : roots) {
        for (const char* relative : kInstallFolders) {
            add_path(out, joined(root.folder, Wide(relative)), Source::kFolder, root.scope);
        }
    }
}

} // namespace vandrel::inventory
