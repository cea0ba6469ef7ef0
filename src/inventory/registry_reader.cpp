// Wide registry reads: keys opened read-only in a chosen view, values and sub keys listed.
#include "inventory/registry_reader.h"

#include <cstddef>
#include <cstring>

namespace vandrel::inventory {
namespace {

// Value names are at most 16383 characters.
constexpr DWORD kValueNameLength = 16384;
// No value the inventory reads comes near this; larger ones are skipped.
constexpr DWORD kLargestValue = 1u << 20;
// The buffer of the first read: MAX_PATH characters and their NUL.
constexpr DWORD kFirstRead = (MAX_PATH + 1) * sizeof(WCHAR);

bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The UTF-16 text of value data, up to the first NUL; an odd last byte is dropped.
WideString text_of(const unsigned char* data, DWORD size) {
    WideString text(size / sizeof(WCHAR), WCHAR{0});
    if (!text.empty()) std::memcpy(&text[0], data, text.size() * sizeof(WCHAR));
    const std::size_t end = text.find(WCHAR{0});
    if (end != WideString::npos) text.resize(end);
    return text;
}

bool is_64_bit_system() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

std::vector<Hive> InstallHives() {
    std::vector<Hive> hives;
    if (is_64_bit_system()) {
        hives.push_back({HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, Scope::kMachine});
        hives.push_back({HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, Scope::kMachine});
    } else {
        hives.push_back({HKEY_LOCAL_MACHINE, 0, Scope::kMachine});
    }
    hives.push_back({HKEY_CURRENT_USER, 0, Scope::kUser});
    return hives;
}

std::vector<Hive> ClassesHives() {
    std::vector<Hive> hives = InstallHives();
    // HKCU moves to the front: the user's classes win over the machine's.
    hives.insert(hives.begin(), hives.back());
    hives.pop_back();
    return hives;
}

ReadKey::~ReadKey() {
    if (key_ != nullptr) RegCloseKey(key_);
}

void ReadKey::Open(HKEY parent, const WCHAR* path, REGSAM view) {
    HKEY key = nullptr;
    if (parent != nullptr && RegOpenKeyExW(parent, path, 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
        key_ = key;
    }
}

std::optional<WideString> ReadKey::String(const WideString& name) const {
    if (key_ == nullptr) return std::nullopt;
    // Most values fit a path's worth of bytes and are read in one call into room on the stack;
    // a larger one is read again at the size the first call reported. It may grow in between:
    // a few tries.
    WCHAR first[kFirstRead / sizeof(WCHAR) + 1];
    std::vector<unsigned char> larger;
    DWORD size = kFirstRead;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto* data = reinterpret_cast<unsigned char*>(first);
        if (attempt > 0) {
            larger.assign(size + sizeof(WCHAR), 0);
            data = larger.data();
        }
        DWORD type = 0;
        DWORD read = size;
        const LONG status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, data, &read);
        if (status == ERROR_MORE_DATA) {
            if (read > kLargestValue || read <= size) return std::nullopt;
            size = read;
            continue;
        }
        if (status != ERROR_SUCCESS || !is_string_type(type)) return std::nullopt;
        return text_of(data, read);
    }
    return std::nullopt;
}

std::vector<WideString> ReadKey::SubKeyNames() const {
    std::vector<WideString> names;
    ForEachSubKey([&names](const WCHAR* name, std::size_t length) { names.emplace_back(name, length); });
    return names;
}

std::vector<WideString> ReadKey::ValueNames() const {
    std::vector<WideString> names;
    if (key_ == nullptr) return names;
    std::vector<WCHAR> name(kValueNameLength);
    for (DWORD index = 0;; ++index) {
        DWORD length = kValueNameLength;
        const LONG status =
            RegEnumValueW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name.data(), length);
    }
    return names;
}

std::vector<std::pair<WideString, WideString>> ReadKey::StringValues() const {
    std::vector<std::pair<WideString, WideString>> values;
    for (const WideString& name : ValueNames()) {
        if (std::optional<WideString> text = String(name)) values.emplace_back(name, *text);
    }
    return values;
}

std::optional<WideString> ReadString(const Hive& hive, const WideString& path, const WideString& name) {
    return ReadKey(hive, path).String(name);
}

} // namespace vandrel::inventory
