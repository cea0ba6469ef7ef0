// Reads registry keys through this build's registry functions, as the driver
// asks: for each key its sub key names, its value count and the named values.
// Input: a JSON array of {"root", "key", "values": [name or null, ...]}; output:
// one JSON line per key. With --wide the wide functions read, in the view the
// request names ("view": 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY), and names come
// and go as the hex of their UTF-16LE units ("key", "values", "sub_keys"), so
// every unit passes, unpaired surrogates too.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_api.h"

namespace {

using nlohmann::json;

// Gives each byte the code point of the same number, because json::dump throws on strings that are
// not valid UTF-8. Byte 0xE9 becomes 0xC3 0xA9: 0xC0 with the top two bits, 3, then 0x80 with the
// low six, 0x29.
json bytes(const std::string& text) {
    std::string utf8;
    for (const unsigned char byte : text) {
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
        } else {
            utf8.push_back(static_cast<char>(0xc0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        }
    }
    return utf8;
}

// Undoes bytes(): 0xC3 0xA9 gives 3 << 6 | 0x29, which is 0xE9 again. It knows sequences of two
// bytes, so the request's text must stay within U+00FF.
std::string latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0xc0 && i + 1 < utf8.size()) {
            // The ++i inside the expression consumes the second byte of the pair.
            out.push_back(static_cast<char>(((byte & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f)));
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

// Two digits for each byte, high half first, so 0x1f gives "1f". The loop variable is unsigned
// because a negative char would index before the table.
std::string hex(const std::string& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : data) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

HKEY root_of(const std::string& name) {
    // Any name other than HKCU and HKCR reads HKEY_LOCAL_MACHINE.
    return name == "HKCU" ? HKEY_CURRENT_USER : name == "HKCR" ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
}

// Results of the registry calls go into the output as numbers, so a failure can be compared like
// any other answer. A key that does not open gives just root, key and open.
json dump_key(const json& request) {
    const std::string key_path = latin1(request.at("key").get<std::string>());
    json out = {{"root", request.at("root")}, {"key", request.at("key")}};
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(root_of(request.at("root").get<std::string>()), key_path.c_str(), 0, KEY_READ, &key);
    out["open"] = opened;
    if (opened != ERROR_SUCCESS) return out;
    DWORD sub_keys = 0;
    DWORD values = 0;
    out["info"] = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr);
    out["value_count"] = values;
    json names = json::array();
    char name[1024];
    for (DWORD index = 0;; ++index) {
        // Set again on each turn, because the call takes the capacity here and puts the length of
        // the name found in its place.
        DWORD length = sizeof(name);
        // Any failure ends the list; the usual one is that no more sub keys are left.
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(bytes(std::string(name, length)));
    }
    out["sub_keys"] = names;
    out["sub_key_count"] = sub_keys;
    json found = json::array();
    // A request may leave out "values" and then gets an empty array.
    for (const json& value_name : request.value("values", json::array())) {
        const std::string text = value_name.is_null() ? std::string() : latin1(value_name.get<std::string>());
        // A JSON null asks for the key's default value through a null name. Otherwise the pointer
        // refers into text, which has to live until both queries are done.
        const char* name_pointer = value_name.is_null() ? nullptr : text.c_str();
        DWORD type = 0;
        DWORD size = 0;
        // The first query has no buffer and only learns type and size; the second one reads. A
        // value of size 0 skips the second and ends up with empty data.
        LONG result = RegQueryValueExA(key, name_pointer, nullptr, &type, nullptr, &size);
        std::string data(size, '\0');
        if (result == ERROR_SUCCESS && size > 0) {
            result = RegQueryValueExA(key, name_pointer, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
            // Cut to the size that the reading call reported, which need not be the one asked for
            // before.
            data.resize(size);
        }
        // A value that could not be read still gets its entry, without type and data, so the
        // entries keep the order and number of the names asked for.
        json entry = {{"name", value_name}, {"result", result}};
        if (result == ERROR_SUCCESS) {
            entry["type"] = type;
            entry["data"] = hex(data);
        }
        found.push_back(entry);
    }
    out["values"] = found;
    RegCloseKey(key);
    return out;
}

using WString = std::basic_string<WCHAR>;

// Reads four digits per unit, low byte first: "ac20" is 0xac | 0x20 << 8, the unit 0x20ac. Fewer
// than four digits at the end are ignored.
WString from_hex(const std::string& text) {
    WString out;
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned>(std::stoul(text.substr(at, 2), nullptr, 16)); };
        out.push_back(static_cast<WCHAR>(byte(i) | byte(i + 2) << 8));
    }
    return out;
}

// Takes the units as they lie in memory, low byte first on a little-endian machine, which is the
// order from_hex reads.
std::string units_hex(const WString& text) {
    return hex(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WCHAR)));
}

// Follows the same steps as dump_key, but names pass as hex in both directions and the view is
// added to the access rights of the open call.
json dump_key_wide(const json& request) {
    const WString key_path = from_hex(request.at("key").get<std::string>());
    json out = {{"root", request.at("root")}, {"key", request.at("key")}};
    HKEY key = nullptr;
    // The unsigned default fixes the type that is read from the JSON; 0 adds nothing to KEY_READ.
    const auto view = request.value("view", 0u);
    const LONG opened =
        RegOpenKeyExW(root_of(request.at("root").get<std::string>()), key_path.c_str(), 0, KEY_READ | view, &key);
    out["open"] = opened;
    if (opened != ERROR_SUCCESS) return out;
    DWORD sub_keys = 0;
    DWORD values = 0;
    out["info"] = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr);
    out["value_count"] = values;
    json names = json::array();
    WCHAR name[1024];
    for (DWORD index = 0;; ++index) {
        // Counted in units, not bytes: sizeof(name) would promise twice the room there is.
        DWORD length = 1024;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(units_hex(WString(name, length)));
    }
    out["sub_keys"] = names;
    json found = json::array();
    for (const json& value_name : request.value("values", json::array())) {
        const WString text = value_name.is_null() ? WString() : from_hex(value_name.get<std::string>());
        const WCHAR* name_pointer = value_name.is_null() ? nullptr : text.c_str();
        DWORD type = 0;
        DWORD size = 0;
        // For values the size is in bytes even in the wide function, so the data goes into a byte
        // string and out through the same hex as in dump_key.
        LONG result = RegQueryValueExW(key, name_pointer, nullptr, &type, nullptr, &size);
        std::string data(size, '\0');
        if (result == ERROR_SUCCESS && size > 0) {
            result = RegQueryValueExW(key, name_pointer, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
            data.resize(size);
        }
        json entry = {{"name", value_name}, {"result", result}};
        if (result == ERROR_SUCCESS) {
            entry["type"] = type;
            entry["data"] = hex(data);
        }
        found.push_back(entry);
    }
    out["values"] = found;
    RegCloseKey(key);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Three arguments count only when the first option is --wide; anything else ends in the usage
    // text and exit code 2.
    const bool wide = argc == 3 && std::string(argv[1]) == "--wide";
    if (argc != 2 && !wide) {
        std::cerr << "usage: registry_dump [--wide] REQUEST.json\n";
        return 2;
    }
    // The request file is the last argument in both forms.
    std::ifstream in(argv[argc - 1], std::ios::binary);
    const json requests = json::parse(in);
    // Each request prints one line, also when its key does not open, so output lines match
    // requests by position.
    for (const json& request : requests) std::cout << (wide ? dump_key_wide(request) : dump_key(request)).dump() << '\n';
    std::cout.flush();
    return 0;
}
