// The player's own registry helpers, through the same Win32 calls on both builds.
#include "scenario.h"

namespace vandrel::oracle {

bool SetValue(HKEY root, const std::string& key, const char* name, DWORD type, const std::string& data) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG result = RegSetValueExA(opened, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                       static_cast<DWORD>(data.size()));
    RegCloseKey(opened);
    return result == ERROR_SUCCESS;
}

std::optional<RawValue> GetValue(HKEY root, const std::string& key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    RawValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExA(opened, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS && size > 0) {
        value.data.resize(size);
        result = RegQueryValueExA(opened, name, nullptr, &value.type, reinterpret_cast<BYTE*>(&value.data[0]), &size);
        value.data.resize(size);
    }
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<DWORD> CountValues(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    DWORD values = 0;
    const LONG result = RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(values) : std::nullopt;
}

std::vector<std::string> SubKeys(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return names;
    char name[1024];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(opened);
    return names;
}

void DeleteTree(HKEY root, const std::string& key) {
    for (const std::string& child : SubKeys(root, key)) DeleteTree(root, key + "\\" + child);
    RegDeleteKeyA(root, key.c_str());
}

} // namespace vandrel::oracle
