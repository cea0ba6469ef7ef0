// Registry value fixtures, through the Win32 calls on both builds.
#include "support/registry_values.h"

#include <vector>

#include "list/browser_list.h"

namespace vandrel::test {

// Writes, reads and counts registry data through the ANSI calls, with one key handle opened and
// closed per operation. SetString goes through SetValue, and StoredPaths reads numbered values
// through GetValue until one is missing. Failures come back as a status or nullopt, for the caller
// to check.
LONG SetValue(HKEY root, const std::string& path, const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return status;
}

LONG SetString(HKEY root, const std::string& path, const char* name, const std::string& text) {
    // The NUL counts in the stored size: "abc" is written as 4 bytes.
    return SetValue(root, path, name, REG_SZ, text + '\0');
}

std::optional<StoredValue> GetValue(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        // The spare byte keeps data() non-null for an empty value; with a null buffer the second
        // call would only ask for the size again.
        std::vector<BYTE> buffer(size + 1);
        status = RegQueryValueExA(key, name, nullptr, &value.type, buffer.data(), &size);
        // The spare byte is left out, but a stored NUL stays in, so tests can check the exact
        // bytes.
        value.bytes.assign(reinterpret_cast<const char*>(buffer.data()), size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<KeyCounts> CountKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    KeyCounts counts;
    const LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &counts.sub_keys, nullptr, nullptr,
                                         &counts.values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return counts;
}

std::vector<std::string> StoredPaths() {
    std::vector<std::string> paths;
    for (int n = 0;; ++n) {
        const std::string name = "Path" + std::to_string(n);
        // The first gap ends the list: with Path0 and Path2 stored, only Path0 is returned.
        const auto value = GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, name.c_str());
        if (!value) {
            return paths;
        }
        std::string text = value->bytes;
        // One NUL at most is removed, so a text stored with two still shows the extra one.
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        paths.push_back(text);
    }
}

} // namespace vandrel::test
