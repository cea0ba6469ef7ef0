// The stored browser path list: one REG_SZ value "Path<n>" per entry below HKEY_CURRENT_USER.
#include <cstring>
#include <vector>

#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/reg_key.h"
#include "support/registry.h"

namespace {

constexpr const char kValueNameFormat[] = "Path%d";
constexpr const char kStopText[] = "=";

KString ValueName(int number) {
    KString name;
    name.Format(kValueNameFormat, number);
    return name;
}

// Whether the key already holds exactly what a save of the list would leave: Path0,
// Path1, ... each holding its entry's text and NUL as REG_SZ, and no other value. An
// empty list is held only by no key at all.
bool StoreHolds(const BrowserPathList& list) {
    RegKey key;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, 0, KEY_QUERY_VALUE, key.Receive());
    if (list.empty()) {
        return opened == ERROR_FILE_NOT_FOUND;
    }
    DWORD values = 0;
    if (opened != ERROR_SUCCESS ||
        RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS ||
        values != list.size()) {
        return false;
    }
    int number = 0;
    std::vector<BYTE> data;
    for (const std::string& entry : list) {
        const std::size_t length = std::strlen(entry.c_str()) + 1;
        // One byte of room more than the text needs, so that longer data does not fit and shows.
        data.assign(length + 1, 0);
        DWORD type = REG_NONE;
        auto size = static_cast<DWORD>(data.size());
        if (RegQueryValueExA(key.Get(), ValueName(number++), nullptr, &type, data.data(), &size) != ERROR_SUCCESS ||
            type != REG_SZ || size != length || std::memcmp(data.data(), entry.c_str(), length) != 0) {
            return false;
        }
    }
    return true;
}

// The key could not be deleted (a sub key stands below it, which is not ours): removes
// the old values from Path<first> on, up to the first number that has none, so that the
// store reads back as the new list. Every other value and sub key stays. False, after the
// error box, when an old value could not be removed.
bool RemoveStoredPathsFrom(int first) {
    RegKey key;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                      key.Receive());
    if (opened == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    bool removed = opened == ERROR_SUCCESS;
    bool changed = false;
    for (int number = first; removed; ++number) {
        const KString name = ValueName(number);
        // Only a value that is there is removed: where there is none, nothing can fail.
        if (RegQueryValueExA(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) {
            break;
        }
        const LONG result = RegDeleteValueA(key.Get(), name);
        if (result == ERROR_FILE_NOT_FOUND) {
            break;
        }
        removed = result == ERROR_SUCCESS;
        changed = changed || removed;
    }
    if (changed && RegFlushKey(key.Get()) != ERROR_SUCCESS) {
        removed = false;
    }
    key.Close();
    if (!removed) {
        ReportRegistryWriteFailure();
    }
    return removed;
}

} // namespace

bool StoredPathReader::Next(KString& text) {
    KString value = ReadRegString(BROWSER_PATHS_KEY, ValueName(number_), HKEY_CURRENT_USER, kStopText);
    ++number_;
    if (value == kStopText) {
        return false;
    }
    text = value;
    return true;
}

void SaveBrowserPathList(BrowserPathList& list) { SaveBrowserPathListCounted(list); }

int SaveBrowserPathListCounted(const BrowserPathList& list) {
    // A store that already reads as the list, value for value, is left alone: nothing is written or synced.
    if (StoreHolds(list)) {
        return 0;
    }
    // The delete fails harmlessly when there is no key; when a sub key keeps the key, the
    // old values behind the new list are removed one by one instead.
    const LONG deleted = RegDeleteKeyA(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
    int failed = 0;
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND &&
        !RemoveStoredPathsFrom(static_cast<int>(list.size()))) {
        ++failed;
    }
    int number = 0;
    for (const std::string& entry : list) {
        // The entry's text up to its first NUL; a failed write has shown its box and keeps its number.
        KString text(entry.c_str());
        if (!WriteRegString(BROWSER_PATHS_KEY, ValueName(number++), HKEY_CURRENT_USER, text)) ++failed;
    }
    return failed;
}
