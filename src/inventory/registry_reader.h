// Reading the registry for the inventory: wide names and data, one view at a time, nothing written.
#ifndef VANDREL_INVENTORY_REGISTRY_READER_H
#define VANDREL_INVENTORY_REGISTRY_READER_H

#include <optional>
#include <utility>
#include <vector>

#include "inventory/wide_text.h"

namespace vandrel::inventory {

// Who a registry location belongs to.
enum class Scope { kMachine, kUser };

// One place installers write to: HKLM in one view, or HKCU.
struct Hive {
    HKEY root;
    REGSAM view;  // KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0
    Scope scope;
};

// HKLM in the 64-bit and then the 32-bit view (one view on a 32-bit system), then HKCU.
std::vector<Hive> InstallHives();
// HKCU alone, then the HKLM views: the order in which HKEY_CLASSES_ROOT merges them.
std::vector<Hive> ClassesHives();

// A key opened for reading, closed when it goes.
class ReadKey {
public:
    ReadKey() = default;
    ReadKey(const Hive& hive, const WideString& path) { Open(hive.root, path, hive.view); }
    ReadKey(HKEY parent, const WideString& path, REGSAM view) { Open(parent, path, view); }
    ReadKey(HKEY parent, const WCHAR* path, REGSAM view) { Open(parent, path, view); }
    ~ReadKey();
    ReadKey(const ReadKey&) = delete;
    ReadKey& operator=(const ReadKey&) = delete;

    bool IsOpen() const { return key_ != nullptr; }
    HKEY Get() const { return key_; }

    // A REG_SZ or REG_EXPAND_SZ value (empty name: the default value), up to
    // its first NUL; nothing when absent, of another type or unreadable.
    std::optional<WideString> String(const WideString& name) const;
    // The names of the sub keys, in index order; a name that cannot be read is left out.
    std::vector<WideString> SubKeyNames() const;
    // The same names handed to visit one at a time, NUL-terminated, as the enumeration gives
    // them: nothing is kept of a key with thousands of sub keys.
    template <typename Visit>
    void ForEachSubKey(const Visit& visit) const;
    // The names and texts of the string values, in index order.
    std::vector<std::pair<WideString, WideString>> StringValues() const;
    // The names of every value, whatever its type.
    std::vector<WideString> ValueNames() const;

private:
    // Key names are at most 255 characters.
    static constexpr DWORD kKeyNameLength = 256;
    void Open(HKEY parent, const WideString& path, REGSAM view) { Open(parent, path.c_str(), view); }
    void Open(HKEY parent, const WCHAR* path, REGSAM view);
    HKEY key_ = nullptr;
};

template <typename Visit>
void ReadKey::ForEachSubKey(const Visit& visit) const {
    if (key_ == nullptr) return;
    WCHAR name[kKeyNameLength];
    for (DWORD index = 0;; ++index) {
        DWORD length = kKeyNameLength;
        const LONG status = RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        name[length < kKeyNameLength ? length : kKeyNameLength - 1] = 0;
        visit(static_cast<const WCHAR*>(name), static_cast<std::size_t>(length));
    }
}

// One string value of a key below the hive, or nothing.
std::optional<WideString> ReadString(const Hive& hive, const WideString& path, const WideString& name);

} // namespace vandrel::inventory

#endif
