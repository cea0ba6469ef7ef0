// Removing one registry value from the shared Wine test prefix.
#include "support/inventory_world.h"

namespace vandrel::test {

void RemoveValue(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name.empty() ? nullptr : name.c_str());
    RegCloseKey(key);
}

} // namespace vandrel::test
