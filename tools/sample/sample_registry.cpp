// The sample's registry values, set through the registry calls or written for Wine's editors.
#include "sample_registry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win32_api.h"
#include "support/reg_key.h"

namespace vandrel::sample {
namespace {

// Turns sample values into registry contents by one of two routes: ApplyValues sets each through
// the registry calls, while WriteRegFiles renders the same list as text for two .reg files. Both
// expand the folder placeholders in keys and string data, and both choose the 32-bit or 64-bit
// side from the value's writer. Text stays UTF-8 until it reaches the registry or a file, where it
// becomes UTF-16. LocalAppData and SetLocalAppData read and record the one folder that Folders
// leaves empty by default.
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr char kLocalAppData[] = "Local AppData";

// These two types get placeholder expansion and UTF-16 encoding; the rest, REG_MULTI_SZ among
// them, pass through as raw bytes.
bool is_text(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

using WideText = std::basic_string<WCHAR>;

// UTF-8 as the system's wide text, through the fixtures' UTF-16LE encoder.
WideText wide(const std::string& utf8) {
    const std::string bytes = test::Utf16Le(utf8, false);
    WideText out(bytes.size() / 2, WCHAR{});
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Low byte first: AC 20 gives 0x20AC. Without the casts through unsigned char, a signed
        // char of 0x80 or more would spread its sign bit over the high byte.
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return out;
}

// Wide text back to UTF-8 (the registry's own text, so no unpaired surrogates expected).
std::string utf8(const WideText& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(text[i]);
        // A surrogate pair takes two units: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        // The size test keeps the extra step of i inside the text.
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.size()) {
            code = 0x10000 + ((code - 0xd800) << 10) + (static_cast<std::uint16_t>(text[++i]) - 0xdc00);
        }
        // One to four bytes by the size of the code point: 0x20AC takes the three-byte branch and
        // becomes E2 82 AC.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return out;
}

// The machine case breaks out of the switch so that the final return serves it and also any number
// outside the enumeration.
HKEY root_key(Root root) {
    switch (root) {
    case Root::user: return HKEY_CURRENT_USER;
    case Root::classes: return HKEY_CLASSES_ROOT;
    case Root::machine: break;
    }
    return HKEY_LOCAL_MACHINE;
}

const char* root_name(Root root) {
    switch (root) {
    case Root::user: return "HKEY_CURRENT_USER";
    case Root::classes: return "HKEY_CLASSES_ROOT";
    case Root::machine: break;
    }
    return "HKEY_LOCAL_MACHINE";
}

// A value anyone writes goes to the machine's own view, where the keys the views share lie.
REGSAM view_flag(Writer writer) { return writer == Writer::x86 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

// Creates the key when it is absent and opens it otherwise, so values sharing a key can come in
// any order.
bool apply(const SampleValue& value, const Folders& folders) {
    const WideText key = wide(Expand(value.key, folders));
    const WideText name = wide(value.name.value_or(""));
    std::string data = value.data;
    // Placeholders are replaced before encoding, while the data is still UTF-8; data of other
    // types is stored byte for byte.
    if (is_text(value.type)) data = test::Utf16Le(Expand(value.data, folders), value.terminated);
    RegKey opened;
    if (RegCreateKeyExW(root_key(value.root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | view_flag(value.writer), nullptr, opened.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // A null name addresses the key's default value. The size is in bytes and counts a terminating
    // NUL only if the encoding above added one, so an unterminated string is stored as such.
    return RegSetValueExW(opened.Get(), value.name ? name.c_str() : nullptr, 0, value.type,
                          reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// Backslashes and quotes are escaped with a backslash, so C:\a is written as "C:\\a".
std::string reg_quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// REG_BINARY has the bare prefix, other types carry their number: an unterminated "A" as
// REG_EXPAND_SZ becomes hex(2):41,00.
std::string reg_hex(std::uint32_t type, const std::string& bytes) {
    char buffer[16];
    std::string out = type == REG_BINARY ? "hex:" : "hex(" + std::to_string(type) + "):";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%02x", i == 0 ? "" : ",", static_cast<unsigned char>(bytes[i]));
        out += buffer;
    }
    return out;
}

// One value line of a registry-editor file, UTF-8.
std::string reg_line(const SampleValue& value, const Folders& folders) {
    const std::string name = value.name ? reg_quoted(*value.name) : "@";
    // The quoted form cannot express a missing terminator, so only a terminated REG_SZ uses it;
    // other strings go out as their exact UTF-16 bytes.
    if (value.type == REG_SZ && value.terminated) return name + "=" + reg_quoted(Expand(value.data, folders));
    if (is_text(value.type)) return name + "=" + reg_hex(value.type, test::Utf16Le(Expand(value.data, folders), value.terminated));
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The data is little-endian, so the loop runs from the last byte to the first: 10 02 00 00
        // becomes dword:00000210. A REG_DWORD of another length skips this and is written as hex.
        for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        return name + "=" + buffer;
    }
    return name + "=" + reg_hex(value.type, value.data);
}

// Binary mode matters: newline translation would insert single bytes into the UTF-16 stream. If
// the file cannot be opened, the write does nothing and the result is false.
bool write_reg_file(const std::string& path, const std::string& utf8) {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    const std::string bytes = "\xff\xfe" + test::Utf16Le(utf8, false);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

// A failure does not stop the run. The key is listed once for each value that failed, so it can
// appear more than once.
std::vector<std::string> ApplyValues(const std::vector<SampleValue>& values, const Folders& folders) {
    std::vector<std::string> failed;
    for (const SampleValue& value : values) {
        if (!apply(value, folders)) failed.push_back(Expand(value.key, folders));
    }
    return failed;
}

bool WriteRegFiles(const std::vector<SampleValue>& values, const Folders& folders, const std::string& folder) {
    const std::string header = "Windows Registry Editor Version 5.00\r\n";
    std::string native = header;
    std::string redirected = header;
    for (const SampleValue& value : values) {
        // Each value repeats its key's heading, which keeps the list's order within either file.
        // Writer::any goes to the 64-bit file, matching view_flag.
        std::string& file = value.writer == Writer::x86 ? redirected : native;
        file += "\r\n[" + std::string(root_name(value.root)) + "\\" + Expand(value.key, folders) + "]\r\n" +
                reg_line(value, folders) + "\r\n";
    }
    // Both files are written even when one holds just the header; if the first fails, the second
    // is not attempted.
    return write_reg_file(folder + "/sample-64.reg", native) && write_reg_file(folder + "/sample-32.reg", redirected);
}

std::string LocalAppData() {
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(kShellFolders).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS) {
        return {};
    }
    WCHAR buffer[1024];
    // The size is in bytes and holds back one unit of the buffer. A longer value makes the query
    // fail, which yields an empty result.
    DWORD size = sizeof buffer - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), wide(kLocalAppData).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        !is_text(type)) {
        return {};
    }
    // The size now counts the bytes read, including any stored NUL: "C:\a" with its terminator is
    // 10 bytes, five units, and the loop trims the last. Variables in a REG_EXPAND_SZ value stay
    // unexpanded.
    WideText text(buffer, size / sizeof(WCHAR));
    while (!text.empty() && text.back() == WCHAR{}) text.pop_back();
    return utf8(text);
}

bool SetLocalAppData(const std::string& utf8_path) {
    // The path is recorded under both keys, though LocalAppData reads only the first.
    const SampleValue values[] = {
        {Root::user, Writer::any, kShellFolders, std::string(kLocalAppData), REG_SZ, utf8_path, true},
        {Root::user, Writer::any, kUserShellFolders, std::string(kLocalAppData), REG_EXPAND_SZ, utf8_path, true},
    };
    bool ok = true;
    // apply stands before ok so that the second value is still tried after the first has failed.
    for (const SampleValue& value : values) ok = apply(value, Folders{}) && ok;
    return ok;
}

} // namespace vandrel::sample
