// Lays down keys in chosen registry views through this build's wide registry functions
// and opens each of them with each view flag, printing one JSON line per key and flag:
// a key made only in the 64-bit view, one only in the 32-bit view, and keys that the
// views share (a class key, an App Paths entry, a key of the user).
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_api.h"

namespace {

using nlohmann::json;
using WString = std::basic_string<WCHAR>;

struct Probe {
    const char* label;
    HKEY root;
    const WCHAR* path;
    REGSAM created_in;
};

const Probe kProbes[] = {
    {"only64", HKEY_LOCAL_MACHINE, VANDREL_WIDE("Software\\Korvalen Views\\Only64"), KEY_WOW64_64KEY},
    {"only32", HKEY_LOCAL_MACHINE, VANDREL_WIDE("Software\\Korvalen Views\\Only32"), KEY_WOW64_32KEY},
    {"class", HKEY_LOCAL_MACHINE, VANDREL_WIDE("Software\\Classes\\Korvalen.Views\\shell\\open\\command"), KEY_WOW64_32KEY},
    {"app_path", HKEY_LOCAL_MACHINE,
     VANDREL_WIDE("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\korvalen-views.exe"), KEY_WOW64_64KEY},
    {"user", HKEY_CURRENT_USER, VANDREL_WIDE("Software\\Korvalen Views\\User"), KEY_WOW64_64KEY},
};

const std::pair<const char*, REGSAM> kViews[] = {{"default", 0}, {"64", KEY_WOW64_64KEY}, {"32", KEY_WOW64_32KEY}};

std::string narrow(const WString& text) {
    std::string out;
    for (WCHAR unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

} // namespace

int main() {
    for (const auto& probe : kProbes) {
        HKEY key = nullptr;
        const LONG created = RegCreateKeyExW(probe.root, probe.path, 0, nullptr, 0, KEY_WRITE | probe.created_in,
                                             nullptr, &key, nullptr);
        if (created == ERROR_SUCCESS) {
            const WString text = VANDREL_WIDE("made in one view");
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
            RegCloseKey(key);
        }
        std::cout << json{{"probe", probe.label}, {"created", created}}.dump() << '\n';
    }
    for (const auto& probe : kProbes) {
        for (const auto& [view, flag] : kViews) {
            HKEY key = nullptr;
            const LONG opened = RegOpenKeyExW(probe.root, probe.path, 0, KEY_READ | flag, &key);
            json line = {{"probe", probe.label}, {"view", view}, {"open", opened}};
            if (opened == ERROR_SUCCESS) {
                WCHAR data[64];
                DWORD size = sizeof data;
                line["value"] = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
                RegCloseKey(key);
            }
            std::cout << line.dump() << '\n';
        }
    }
    // What each view lists below the vendor key.
    for (const auto& [view, flag] : kViews) {
        HKEY key = nullptr;
        json names = json::array();
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, VANDREL_WIDE("Software\\Korvalen Views"), 0, KEY_READ | flag, &key) ==
            ERROR_SUCCESS) {
            WCHAR name[256];
            for (DWORD index = 0;; ++index) {
                DWORD length = 256;
                if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
                names.push_back(narrow(WString(name, length)));
            }
            RegCloseKey(key);
        }
        std::cout << json{{"listing", view}, {"sub_keys", names}}.dump() << '\n';
    }
    BOOL wow64 = FALSE;
    std::cout << json{{"wow64", IsWow64Process(GetCurrentProcess(), &wow64) ? wow64 : -1}}.dump() << '\n';
    return 0;
}
