// Registry values for fixtures and checks.
#include "support/registry_values.h"

#include "list/browser_list.h"

namespace vandrel::test {

bool SetRegValue(HKEY root, const std::string& key, const char* name, DWORD type, const std::string& data) {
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

bool SetRegString(HKEY root, const std::string& key, const char* name, const std::string& text) {
    return SetRegValue(root, key, name, REG_SZ, text + '\0');
}

std::optional<RegValue> GetRegValue(HKEY root, const std::string& key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExA(opened, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.data.resize(size);
        result = RegQueryValueExA(opened, name, nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(value.data.empty() ? nullptr : &value.data[0]), &size);
        value.data.resize(size);
    }
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::optional<DWORD> CountRegValues(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD values = 0;
    const LONG result = RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(values) : std::nullopt;
}

std::vector<std::string> StoredPaths() {
    std::vector<std::string> paths;
    for (int n = 0;; ++n) {
        const std::string name = "Path" + std::to_string(n);
        const auto value = GetRegValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, name.c_str());
        if (!value) {
            return paths;
        }
        std::string text = value->data;
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        paths.push_back(text);
    }
}

} // namespace vandrel::test
