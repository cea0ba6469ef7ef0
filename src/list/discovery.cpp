// Discovery of installed browsers: five fixed registry probes, each path found offered to UpdateList.
#include <cctype>
#include <cstring>

#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/exe_path.h"
#include "support/reg_key.h"
#include "support/registry.h"

namespace {

constexpr const char kNetscapeMarkupCommand[] = "NetscapeMarkup\\shell\\open\\command";
constexpr const char kNavigatorKey[] = "Software\\Netscape\\Netscape Navigator\\";
constexpr const char kNetscape6Key[] = "Software\\Netscape\\Netscape 6\\";
constexpr const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char kHtmlFileCommand[] = "htmlfile\\shell\\open\\command";
constexpr const char kNetscapeExe[] = "\\Program\\Netscape.exe";

constexpr DWORD kNameBufferLength = 1024;

// Probes 1 and 5: a shell open command, offered as read (empty when absent).
void offer_open_command(BrowserPathList& list, const char* key_path) {
    UpdateList(list, ReadRegString(key_path, nullptr, HKEY_CLASSES_ROOT, ""));
}

// Calls visit(walked key, sub key name) for each sub key of an HKLM key, in
// index order, until the first enumeration call that does not succeed.
template <typename Visit>
void walk_sub_keys(const char* key_path, Visit visit) {
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_ENUMERATE_SUB_KEYS, key.Receive()) != ERROR_SUCCESS) {
        return;
    }
    char name[kNameBufferLength];
    FILETIME last_write{};
    for (DWORD index = 0;; ++index) {
        DWORD length = kNameBufferLength;
        if (RegEnumKeyExA(key.Get(), index, name, &length, nullptr, nullptr, nullptr, &last_write) !=
            ERROR_SUCCESS) {
            return;
        }
        visit(key.Get(), name);
    }
}

// Probes 2 and 3: each sub key's "Main\Install Directory", joined with the suffix as it stands.
void walk_install_keys(BrowserPathList& list, const char* key_path, const char* suffix) {
    walk_sub_keys(key_path, [&list, suffix](HKEY walked, const char* name) {
        KString main_key;
        main_key.Format("%s\\Main", name);
        const KString directory = ReadRegString(main_key, "Install Directory", walked, "");
        if (!directory.IsEmpty()) {
            UpdateList(list, directory + suffix);
        }
    });
}

// The folder of the file that follows the "-f" (or else "-F") switch of an uninstall command.
KString uninstall_folder(const KString& command) {
    int found = command.Find("-f");
    if (found == -1) {
        found = command.Find("-F");
    }
    if (found == -1) {
        return KString();
    }
    KString rest = command.Mid(found + 2, -1);
    rest.TrimLeading();
    rest.TrimTrailing();
    rest = GetShortExePath(rest);
    return rest.Left(rest.FindLast('\\'));
}

// Each byte as KString::ToLower lowers it (std::tolower, in the locale of the moment), looked
// up once a walk rather than called for every byte of thousands of names.
struct LowerBytes {
    LowerBytes() {
        for (int c = 0; c < 256; ++c) lower[c] = static_cast<char>(std::tolower(c));
    }
    char lower[256] = {};
};

// Whether the name holds "netscape" once each byte is lowered; no copy is made.
bool names_netscape(const char* name, const LowerBytes& bytes) {
    static constexpr char kWord[] = "netscape";
    constexpr std::size_t kLength = sizeof(kWord) - 1;
    const std::size_t length = std::strlen(name);
    for (std::size_t at = 0; at + kLength <= length; ++at) {
        std::size_t matched = 0;
        while (matched < kLength && bytes.lower[static_cast<unsigned char>(name[at + matched])] == kWord[matched]) {
            ++matched;
        }
        if (matched == kLength) return true;
    }
    return false;
}

// Probe 4: the uninstall entries whose names hold "netscape" in any case.
void walk_uninstall_entries(BrowserPathList& list) {
    const LowerBytes bytes;
    walk_sub_keys(kUninstallKey, [&list, &bytes](HKEY walked, const char* name) {
        if (!names_netscape(name, bytes)) {
            return;
        }
        const KString folder = uninstall_folder(ReadRegString(name, "UninstallString", walked, ""));
        if (!folder.IsEmpty()) {
            UpdateList(list, folder + kNetscapeExe);
        }
    });
}

} // namespace

void DiscoverInstalledBrowsers(BrowserPathList& list) {
    offer_open_command(list, kNetscapeMarkupCommand);
    walk_install_keys(list, kNavigatorKey, kNetscapeExe);
    walk_install_keys(list, kNetscape6Key, "Netscp.exe");
    walk_uninstall_entries(list);
    offer_open_command(list, kHtmlFileCommand);
}
