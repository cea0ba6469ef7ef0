// POSIX stand-in: SHGetFolderPathW, the special folders as the prefix's user registry names them.
#include "platform/posix/system/known_folders.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "platform/posix/files/shell_api.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/registry/registry_api.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/text/codepage.h"

namespace vandrel::posix {
namespace {

constexpr const char16_t* kUserShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char16_t* kShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct ShellFolder {
    int csidl;
    const char16_t* value;        // its name in the shell folder keys
    const char16_t* wine_default; // Wine's, when the keys do not name it
};

constexpr ShellFolder kShellFolderTable[] = {
    {CSIDL_APPDATA, u"AppData", u"%USERPROFILE%\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, u"Local AppData", u"%USERPROFILE%\\AppData\\Local"},
};

// The user's folder: "User Shell Folders" (expanded), else "Shell Folders", else Wine's default.
std::u16string user_folder(const ShellFolder& folder, DWORD type, const Environment& env) {
    if (type == SHGFP_TYPE_CURRENT) {
        if (auto path = registry_text(HKEY_CURRENT_USER, kUserShellFolders, folder.value); path && !path->empty()) {
            return env.expand(*path);
        }
        if (auto path = registry_text(HKEY_CURRENT_USER, kShellFolders, folder.value); path && !path->empty()) {
            return *path;
        }
    }
    return env.expand(folder.wine_default);
}

// Makes the folders of a "X:\\..." path that do not exist yet, below the deepest one that does.
bool create_folders(const std::u16string& path) {
    std::vector<std::size_t> cuts; // where each component after the drive ends
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\') cuts.push_back(i);
    }
    std::size_t existing = cuts.size();
    std::optional<ResolvedPath> base;
    while (true) {
        base = resolve_path(existing == 0 ? path.substr(0, 3) : path.substr(0, cuts[existing - 1]));
        if (base || existing == 0) break;
        --existing;
    }
    if (!base || !base->is_folder) return false;
    std::string host = base->host;
    for (std::size_t k = existing; k < cuts.size(); ++k) {
        const std::size_t start = k == 0 ? 3 : cuts[k - 1] + 1;
        host += '/' + utf16_to_utf8(std::u16string_view(path).substr(start, cuts[k] - start));
        if (syscalls().mkdir(host.c_str(), 0777) != 0) return false;
    }
    return true;
}

} // namespace

std::optional<std::u16string> shell_folder(int csidl, DWORD type, const Environment& env) {
    const int folder = csidl & 0xFF;
    std::u16string found;
    if (folder == CSIDL_PROGRAM_FILES || folder == CSIDL_PROGRAM_FILESX86) {
        auto dir = folder == CSIDL_PROGRAM_FILESX86 ? env.get(u"ProgramFiles(x86)") : std::nullopt;
        if (!dir) dir = env.get(u"ProgramFiles");
        if (!dir) return std::nullopt;
        found = *dir;
    } else {
        const ShellFolder* entry = nullptr;
        for (const auto& candidate : kShellFolderTable) {
            if (candidate.csidl == folder) entry = &candidate;
        }
        if (entry == nullptr) return std::nullopt;
        found = user_folder(*entry, type, env);
    }
    while (found.size() > 3 && found.back() == u'\\') found.pop_back();
    return found;
}

} // namespace vandrel::posix

// The application-data folders of the user and the Program Files folders, as the 32-bit
// layer sees them. As Wine: a folder that is not there is an error, unless CSIDL_FLAG_CREATE
// makes it.
HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD flags, LPWSTR path) {
    using namespace vandrel::posix;
    if (path == nullptr) return E_INVALIDARG;
    path[0] = 0;
    const auto found = shell_folder(folder, flags, *Environment::current());
    if (!found) return E_INVALIDARG;
    if (found->size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, found->c_str(), (found->size() + 1) * sizeof(WCHAR));
    const auto existing = resolve_path(*found);
    if (existing && existing->is_folder) return S_OK;
    if ((folder & CSIDL_FLAG_CREATE) != 0 && !existing && create_folders(*found)) return S_OK;
    return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
}
