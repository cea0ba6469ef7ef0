// Registry fixtures on both builds, through the same Win32 calls the library makes.
#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace vandrel::test {

void DeleteKeyTree(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char name[1024];
        for (;;) {
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            const std::string child = path + "\\" + name;
            DeleteKeyTree(root, child);
            // A child that cannot be removed would make this loop spin.
            HKEY probe = nullptr;
            if (RegOpenKeyExA(root, child.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS) {
                RegCloseKey(probe);
                break;
            }
        }
        RegCloseKey(key);
    }
    RegDeleteKeyA(root, path.c_str());
}

} // namespace vandrel::test
