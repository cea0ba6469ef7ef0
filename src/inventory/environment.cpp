// Variables, Program Files and the user's application data folder.
#include "inventory/environment.h"

#include <algorithm>
#include <vector>

#include "inventory/command_line.h"
#include "inventory/registry_reader.h"

namespace vandrel::inventory {
namespace {

// Supplies the folders the inventory compares paths with and turns raw registry text into
// executable paths. FindFolders gathers machine-wide program folders from the registry and the
// user's folders from the shell, cleaned of trailing backslashes because IsBelow expects the
// separator right after the folder. PathOfValue joins variable expansion with command line
// parsing.
WideString without_trailing_backslash(WideString folder) {
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

void add_folder(std::vector<WideString>& folders, const WideString& folder) {
    // Cleaning comes before the comparison, so "C:\Apps\" and "C:\Apps" count as one folder.
    const WideString clean = without_trailing_backslash(ExpandVariables(Trim(folder)));
    // Drops blank values and anything too short to be "C:\".
    if (clean.size() < 3) return;
    const bool known = std::any_of(folders.begin(), folders.end(),
                                   [&clean](const WideString& other) { return EqualsNoCase(other, clean); });
    if (!known) folders.push_back(clean);
}

} // namespace

WideString ExpandVariables(const WideString& text) {
    if (text.find('%') == WideString::npos) return text;
    // The size may grow between the two calls if the environment changes: a few tries.
    DWORD size = static_cast<DWORD>(text.size()) + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<WCHAR> buffer(size);
        const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), size);
        if (needed == 0) return text;
        // The count includes the terminating null, so a result that exactly fills the buffer is
        // complete. "%TEMP%" starts with 7 characters; a longer result reports its size, and the
        // next try uses that.
        if (needed <= size) return WideString(buffer.data());
        size = needed;
    }
    return text;
}

WideString PathOfValue(const WideString& text) {
    return text.find('%') == WideString::npos ? CommandLinePath(text) : CommandLinePath(ExpandVariables(text));
}

Folders FindFolders() {
    Folders folders;
    const WideString current_version = Wide("Software\\Microsoft\\Windows\\CurrentVersion");
    for (const Hive& hive : InstallHives()) {
        if (hive.root != HKEY_LOCAL_MACHINE) continue;
        const ReadKey key(hive, current_version);
        // Different views can report the same folder; add_folder keeps the first.
        for (const char* name : {"ProgramW6432Dir", "ProgramFilesDir", "ProgramFilesDir (x86)"}) {
            if (std::optional<WideString> folder = key.String(Wide(name))) add_folder(folders.program_files, *folder);
        }
    }
    WCHAR path[MAX_PATH] = {};
    // On failure both user folders stay empty, and IsBelow then matches nothing against them.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
        folders.local_app_data = without_trailing_backslash(WideString(path));
    }
    const WideString local = Wide("\\AppData\\Local");
    // "C:\Users\me\AppData\Local" gives the profile "C:\Users\me"; with another ending the folder
    // itself serves as the profile.
    if (EndsWithNoCase(folders.local_app_data, local)) {
        folders.profile = folders.local_app_data.substr(0, folders.local_app_data.size() - local.size());
    } else {
        folders.profile = folders.local_app_data;
    }
    return folders;
}

bool IsBelow(const WideString& path, const WideString& folder) {
    // The size test keeps the index in range and demands a name after the backslash. The backslash
    // test keeps "C:\Apps2\x.exe" from counting as below "C:\Apps".
    return !folder.empty() && path.size() > folder.size() + 1 && StartsWithNoCase(path, folder) &&
           path[folder.size()] == '\\';
}

} // namespace vandrel::inventory
