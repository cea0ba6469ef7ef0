// Lays a scenario's machine state down through this build's own Win32 calls.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "list/browser_list.h"
#include "scenario.h"
#include "support/pe_writer.h"

namespace vandrel::oracle {
namespace {

// Brings the machine into the state a scenario describes and translates its short name tokens.
// WriteFiles builds each file's content in memory and hands it to write_bytes, while SetRegistry
// turns JSON values into raw registry data. Writes that fail are collected as texts and returned,
// but an unknown root, type or machine name throws. A file must exist before Expand meets a token
// that names it, because the short name comes from the file system. Unexpand can reverse only what
// the same ShortNames object has expanded before.
constexpr const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

HKEY root_of(const std::string& name) {
    if (name == "HKCR") return HKEY_CLASSES_ROOT;
    if (name == "HKCU") return HKEY_CURRENT_USER;
    if (name == "HKLM") return HKEY_LOCAL_MACHINE;
    throw std::runtime_error("unknown root " + name);
}

DWORD type_of(const json& type) {
    // A number passes through unchanged, so a scenario can use a type that has no name in the list
    // below.
    if (type.is_number()) return type.get<DWORD>();
    const std::string name = type.get<std::string>();
    if (name == "REG_SZ") return REG_SZ;
    if (name == "REG_EXPAND_SZ") return REG_EXPAND_SZ;
    if (name == "REG_BINARY") return REG_BINARY;
    if (name == "REG_DWORD") return REG_DWORD;
    if (name == "REG_MULTI_SZ") return 7;
    throw std::runtime_error("unknown type " + name);
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    // Takes two digits at a time, so "4100" gives the bytes 0x41 and 0x00. The bound i + 1 keeps
    // substr on whole pairs; an odd last digit is left out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<test::Translation> translations_of(const json& pairs) {
    std::vector<test::Translation> out;
    for (const json& pair : pairs) {
        out.push_back({pair.at(0).get<std::uint16_t>(), pair.at(1).get<std::uint16_t>()});
    }
    return out;
}

// A browser-like executable: company name, product version and translations as asked.
std::string browser_exe(const json& file) {
    test::VersionInfo info;
    const json version = file.value("version", json::array({0, 0}));
    info.product_version = {version.at(0).get<std::uint16_t>(), version.at(1).get<std::uint16_t>(), 0, 0};
    info.file_version = info.product_version;
    info.translations = translations_of(file.value("translations", json::array({json::array({0x0409, 0x04b0})})));
    // String tables: by default one for the first translation.
    std::vector<test::Translation> tables =
        file.contains("tables") ? translations_of(file["tables"])
                                : std::vector<test::Translation>(info.translations.begin(),
                                                                 info.translations.begin() +
                                                                     (info.translations.empty() ? 0 : 1));
    // A "tables" array is used as given, even when empty, so a file can name a translation that
    // has no string table. Without translations the default is empty as well.
    for (const test::Translation& t : tables) {
        test::StringTable table;
        table.translation = t;
        // A missing "company" leaves the string out of the table altogether, which is a different
        // case from an empty company name.
        if (file.contains("company")) table.strings.push_back({"CompanyName", file["company"].get<std::string>()});
        table.strings.push_back({"ProductName", "Oracle fixture"});
        info.string_tables.push_back(table);
    }
    return test::MakeExe(info, file.value("pe32_plus", false));
}

test::Machine machine_of(const std::string& name) {
    if (name == "x86") return test::Machine::x86;
    if (name == "x64") return test::Machine::x64;
    if (name == "arm64") return test::Machine::arm64;
    throw std::runtime_error("unknown machine " + name);
}

test::FourPartVersion four_parts(const json& parts) {
    // Needs at least four entries, since at() throws on a shorter array.
    return {parts.at(0).get<std::uint16_t>(), parts.at(1).get<std::uint16_t>(), parts.at(2).get<std::uint16_t>(),
            parts.at(3).get<std::uint16_t>()};
}

// A shipped product's executable: the strings it states, its fixed versions, its machine type.
std::string product_exe(const json& file) {
    test::ProductStrings product;
    product.company = file.value("company", "");
    product.product = file.value("product", "");
    product.description = file.value("description", "");
    product.original_filename = file.value("original", "");
    product.internal_name = file.value("internal", "");
    product.file_version = file.value("file_version", "");
    product.product_version = file.value("product_version", "");
    product.fixed_file_version = four_parts(file.value("fixed", json::array({0, 0, 0, 0})));
    // Both fixed versions are the same, but the version strings above are set on their own and may
    // disagree with them.
    product.fixed_product_version = product.fixed_file_version;
    const json translation = file.value("translation", json::array({0x0409, 0x04b0}));
    product.translation = {translation.at(0).get<std::uint16_t>(), translation.at(1).get<std::uint16_t>()};
    return test::MakeExe(test::ProductVersionInfo(product), machine_of(file.value("machine", "x64")));
}

bool write_bytes(const std::string& windows_path, const std::string& bytes) {
    const auto path = HostPath(windows_path);
    std::error_code error;
    // The error is not looked at because a missing folder makes the open below fail, and the
    // returned stream state reports that.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

// Copies the text up to each token, then puts this build's spelling in the token's place and goes
// on behind it. Text without a complete token is copied unchanged, so an unclosed "<<" stays as it
// is. A path that has no short name available expands to nothing.
std::string ShortNames::Expand(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find("<<", at);
        const std::size_t close = open == std::string::npos ? open : text.find(">>", open);
        if (close == std::string::npos) {
            return out + text.substr(at);
        }
        out += text.substr(at, open - at);
        const std::string token = text.substr(open, close + 2 - open);
        // The first colon ends the kind, so the colon of a drive letter stays in the path. For
        // <<short:C:\Oracle>> the colon is at 7 and the token has 19 characters, which leaves 19 -
        // 7 - 3 = 9 for C:\Oracle; the 3 covers the colon and ">>".
        const std::size_t colon = token.find(':');
        const std::string kind = token.substr(2, colon - 2);
        const std::string path = token.substr(colon + 1, token.size() - colon - 3);
        char buffer[1024] = {};
        const DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
        // The call returns 0 on failure and the needed size when the buffer is too small; both
        // give an empty spelling.
        std::string spelling = length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
        if (kind == "lshort") {
            for (char& c : spelling) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Only a spelling that differs from the path is the build's own; an empty one too.
        if (spelling != path) {
            // An empty spelling is stored as the token paired with itself, which Unexpand steps
            // over; an empty search text would match at every position.
            spellings_.emplace_back(spelling.empty() ? token : spelling, token);
        }
        out += spelling;
        at = close + 2;
    }
}

std::string ShortNames::Unexpand(std::string text) const {
    // Longer spellings first, so that a folder's spelling does not cut into a file's.
    auto ordered = spellings_;
    // The sort is stable, so when two tokens share one spelling, the token that was expanded first
    // is the one reported.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [spelling, token] : ordered) {
        if (spelling == token) continue;
        // The search resumes behind the inserted token. A token contains its own path, so looking
        // into it again could find the spelling there and never end.
        for (std::size_t at = text.find(spelling); at != std::string::npos;
             at = text.find(spelling, at + token.size())) {
            text.replace(at, spelling.size(), token);
        }
    }
    return text;
}

void ResetMachine() {
    vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen");
    vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Classes\\NetscapeMarkup");
    vandrel::test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Classes\\htmlfile");
    // HKEY_CLASSES_ROOT shows the user's classes merged over the machine's. With the user's keys
    // deleted first, these two calls reach the machine's.
    vandrel::test::DeleteKeyTree(HKEY_CLASSES_ROOT, "NetscapeMarkup");
    vandrel::test::DeleteKeyTree(HKEY_CLASSES_ROOT, "htmlfile");
    vandrel::test::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Netscape");
    // Clears every sub key listed there, not just those a scenario made, so the default mode
    // belongs on a machine whose uninstall entries may be lost. SubKeys returns the complete list
    // before the first deletion, so no enumeration index shifts.
    for (const std::string& child : SubKeys(HKEY_LOCAL_MACHINE, kUninstall)) {
        vandrel::test::DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\" + child);
    }
    std::error_code ignored;
    std::filesystem::remove_all(HostPath(kScenarioRoot), ignored);
}

std::vector<std::string> WriteFiles(const json& scenario) {
    std::vector<std::string> errors;
    for (const json& file : scenario.value("files", json::array())) {
        const std::string path = file.at("path").get<std::string>();
        const std::string kind = file.value("kind", "browser");
        bool ok = true;
        if (kind == "dir") {
            std::error_code error;
            std::filesystem::create_directories(HostPath(path), error);
            // Judged by the error code because create_directories returns false for a folder that
            // already exists, which is fine here.
            ok = !error;
        } else if (kind == "browser") {
            ok = write_bytes(path, browser_exe(file));
        } else if (kind == "product") {
            ok = write_bytes(path, product_exe(file));
        } else if (kind == "noversion") {
            ok = write_bytes(path, test::MakeExeWithoutVersion());
        } else {
            // Any other kind is a plain file that holds "text", or nothing when that is absent.
            ok = write_bytes(path, file.value("text", std::string()));
        }
        if (!ok) errors.push_back("file " + path);
    }
    return errors;
}

std::vector<std::string> SetRegistry(const json& scenario, ShortNames& names) {
    std::vector<std::string> errors;
    for (const json& value : scenario.value("registry", json::array())) {
        const std::string key = names.Expand(value.at("key").get<std::string>());
        // A missing or null name means the key's default value and is passed on as a null pointer,
        // while an empty string is passed as a name.
        const bool is_default = !value.contains("name") || value["name"].is_null();
        const std::string name = is_default ? std::string() : value["name"].get<std::string>();
        const DWORD type = type_of(value.value("type", json("REG_SZ")));
        std::string data;
        // When several forms are given, "hex" wins over "dword" and "dword" over "data".
        if (value.contains("hex")) {
            data = from_hex(value["hex"].get<std::string>());
        } else if (value.contains("dword")) {
            const auto number = value["dword"].get<std::uint32_t>();
            // Lowest byte first, as the registry keeps a REG_DWORD: 0x12345678 is stored as 78 56
            // 34 12.
            for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<char>((number >> shift) & 0xff));
        } else {
            data = names.Expand(value.value("data", std::string()));
            // The terminator counts as part of the stored data; "nul": false lays down a string
            // without one.
            if (value.value("nul", true)) data.push_back('\0');
        }
        if (vandrel::test::SetValue(root_of(value.at("root").get<std::string>()), key,
                                    is_default ? nullptr : name.c_str(), type, data) != ERROR_SUCCESS) {
            errors.push_back("value " + value.dump());
        }
    }
    int number = 0;
    for (const json& text : scenario.value("stored", json::array())) {
        // Numbers run from 0 without gaps, as StoredValues stops at the first missing name. Two
        // entries become Path0 and Path1.
        const std::string name = "Path" + std::to_string(number++);
        if (vandrel::test::SetString(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, name.c_str(),
                                     names.Expand(text.get<std::string>())) != ERROR_SUCCESS) {
            errors.push_back("stored " + name);
        }
    }
    return errors;
}

} // namespace vandrel::oracle
