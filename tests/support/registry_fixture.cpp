// Registry fixtures on both builds, through the same Win32 calls the library makes.
#include <vector>

#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace vandrel::test {

void DeleteKeyTree(HKEY root, const std::string& path) {
    std::vector<WCHAR> wide(path.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    DeleteKeyTree(root, std::basic_string<WCHAR>(wide.data()));
}

void DeleteKeyTree(HKEY root, const std::basic_string<WCHAR>& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
        WCHAR name[1024];
        for (;;) {
            DWORD length = 1024;
            if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            const std::basic_string<WCHAR> child = path + static_cast<WCHAR>('\\') + name;
            DeleteKeyTree(root, child, view);
            // A child that cannot be removed would make this loop spin.
            HKEY probe = nullptr;
            if (RegOpenKeyExW(root, child.c_str(), 0, KEY_READ | view, &probe) == ERROR_SUCCESS) {
                RegCloseKey(probe);
                break;
            }
        }
        RegCloseKey(key);
    }
    RegDeleteKeyExW(root, path.c_str(), view, 0);
}

} // namespace vandrel::test
