// Inventory fixtures: executables with version resources, registry entries, cleanup.
#include "support/inventory_world.h"

#include <algorithm>
#include <fstream>

#include "inventory/wide_text.h"
#include "support/registry_values.h"

namespace vandrel::test {
namespace {

// Builds the executables and registry entries that inventory tests look for, and removes them
// afterwards. MakeDescribedExe turns a description into PE bytes, and InventoryWorld places files
// and values while noting what it added. Two environments are served: with a sandbox prefix
// everything lives below it, while an empty prefix means a shared Wine prefix that the destructor
// must clean entry by entry. For that reason the notes are taken before anything is written, while
// it can still be seen what existed.
bool key_exists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string lower(std::string text) {
    // The cast matters because std::tolower is undefined for negative values, which bytes above
    // 127 have where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string version_text(const FourPartVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) + "." +
           std::to_string(v.revision);
}

} // namespace

std::string MakeDescribedExe(const ExeDescription& exe) {
    VersionInfo info;
    info.file_version = exe.fixed;
    info.product_version = exe.fixed;
    const Translation translation{exe.language, 0x04b0};
    // The same pair goes into the translation list and the string table, so a reader that looks up
    // strings by translation finds this table.
    info.translations = {translation};
    StringTable table;
    table.translation = translation;
    auto add = [&table](const char* name, const std::string& value) {
        // An empty field leaves its string out altogether, so a test can describe an executable
        // that lacks, say, a company name.
        if (!value.empty()) table.strings.emplace_back(name, value);
    };
    add("CompanyName", exe.company);
    add("FileDescription", exe.description);
    add("FileVersion", exe.product_version.empty() ? std::string() : exe.product_version);
    add("OriginalFilename", exe.original_filename);
    add("ProductName", exe.product);
    add("ProductVersion", exe.product_version);
    info.string_tables = {table};
    PeOptions options;
    // Every machine other than "x86", an unknown text included, gets the PE32+ layout.
    options.pe32_plus = exe.machine != "x86";
    options.resource = BuildVersionResource(info);
    PeImage image = BuildPe(options);
    // The machine field follows the 4-byte PE signature, hence the offset of 4. Only this field is
    // changed; the rest of the image stays as built.
    if (exe.machine == "arm64") PutLe16(image.bytes, image.pe_header_offset + 4, 0xAA64);
    return image.bytes;
}

ExeDescription ChromeExe() {
    ExeDescription exe{"Google Chrome", "Google LLC", "Google Chrome", "chrome.exe", "131.0.6778.86", {131, 0, 6778, 86}};
    exe.machine = "x64";
    return exe;
}

ExeDescription FirefoxExe() {
    // The text has three parts and the fixed version four, so a test can tell which of the two was
    // read.
    ExeDescription exe{"Firefox", "Mozilla Corporation", "Firefox", "firefox.exe", "128.0.3", {128, 0, 3, 9071}};
    exe.machine = "x64";
    return exe;
}

ExeDescription EdgeExe() {
    ExeDescription exe{"Microsoft Edge", "Microsoft Corporation", "Microsoft Edge", "msedge.exe", "131.0.2903.70",
                 {131, 0, 2903, 70}};
    exe.machine = "x64";
    return exe;
}

InventoryWorld::InventoryWorld(bool win64) {
    // The 64-bit marker needs a prefix of its own; in the shared Wine prefix the request is
    // ignored.
    if (!win64 || sandbox_.Prefix().empty()) return;
    // Written in the constructor, so the header is there before a method of this class sets a
    // value.
    std::ofstream hive(sandbox_.Prefix() / "system.reg", std::ios::binary | std::ios::trunc);
    hive << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
}

InventoryWorld::~InventoryWorld() {
    // On POSIX the sandbox's prefix goes with everything in it; the shared Wine prefix is cleaned.
    if (sandbox_.Prefix().empty()) {
        for (const auto& [key, name] : added_values_) RemoveValue(key.first, key.second, name);
        // Newest first, so a key made later below an earlier one is deleted before its parent.
        for (auto made = made_keys_.rbegin(); made != made_keys_.rend(); ++made) {
            DeleteKeyTree(made->first, made->second);
        }
    }
    // With an error_code, remove_all reports failure there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ignored;
    for (const std::filesystem::path& file : made_files_) std::filesystem::remove_all(file, ignored);
}

std::string InventoryWorld::Exe(const std::string& relative, const ExeDescription& exe) {
    return sandbox_.WriteFile(relative, MakeDescribedExe(exe));
}

std::filesystem::path InventoryWorld::host_of(const std::string& windows_path) const {
    // Under Wine the Windows path is the host path; on POSIX C: is the prefix's drive_c.
    if (sandbox_.Prefix().empty()) return std::filesystem::u8path(windows_path);
    // Drops the drive part, so "C:\A\b.exe" becomes "A/b.exe" below drive_c. The path must be
    // absolute and start with a three-character root; the drive letter is not examined.
    std::string relative = windows_path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return sandbox_.Prefix() / "drive_c" / std::filesystem::u8path(relative);
}

std::string InventoryWorld::ExeAt(const std::string& windows_path, const ExeDescription& exe) {
    const std::filesystem::path host = host_of(windows_path);
    // The topmost folder made for the file is removed afterwards.
    std::filesystem::path top = host;
    while (top.has_parent_path() && top.parent_path() != top && !std::filesystem::exists(top.parent_path())) {
        top = top.parent_path();
    }
    // A file that already existed is overwritten but not noted, so cleanup leaves it in place.
    if (!std::filesystem::exists(top)) made_files_.push_back(top);
    // Must come after the search above, which could no longer tell the new folders from old ones.
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    const std::string bytes = MakeDescribedExe(exe);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return windows_path;
}

// Takes a path relative to the drive root with either kind of slash: "Apps/a.exe" becomes
// "C:\Apps\a.exe".
std::string InventoryWorld::DriveExe(const std::string& relative, const ExeDescription& exe) {
    std::string path = "C:\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return ExeAt(path, exe);
}

void InventoryWorld::remember_key(HKEY root, const std::string& path, const char* name) {
    // The shallowest key that does not exist yet is made now and removed afterwards;
    // a value in a key that already exists is removed on its own.
    std::string existing = path;
    std::string first_missing;
    // For Software\A\B with only Software present, first_missing goes from Software\A\B to
    // Software\A and the loop stops at Software. Deleting the tree at Software\A later also takes
    // B and its values.
    while (!existing.empty() && !key_exists(root, existing)) {
        first_missing = existing;
        const std::size_t cut = existing.rfind('\\');
        existing = cut == std::string::npos ? std::string() : existing.substr(0, cut);
    }
    if (!first_missing.empty()) {
        made_keys_.emplace_back(root, first_missing);
    } else {
        // Reached when the whole path exists. A null name stands for the key's default value and
        // is noted as an empty string.
        added_values_.push_back({{root, path}, name == nullptr ? std::string() : std::string(name)});
    }
}

void InventoryWorld::SetBytes(HKEY root, const std::string& path, const char* name, DWORD type,
                              const std::string& bytes) {
    // Has to precede SetValue, which would create the key and make it look as if it had been there
    // before.
    remember_key(root, path, name);
    SetValue(root, path, name, type, bytes);
}

void InventoryWorld::Set(HKEY root, const std::string& path, const char* name, const std::string& text, DWORD type) {
    // The terminator is added here, so callers pass plain text; SetBytes stores exactly the bytes
    // it is given.
    SetBytes(root, path, name, type, text + '\0');
}

void InventoryWorld::SetWide(HKEY root, const std::string& path, const char* name, const std::string& utf8,
                             REGSAM view) {
    remember_key(root, path, name);
    const inventory::WideString key_path = inventory::FromUtf8(path);
    const inventory::WideString value_name = inventory::FromUtf8(name == nullptr ? "" : name);
    const inventory::WideString text = inventory::FromUtf8(utf8);
    HKEY key = nullptr;
    // view is added to the access rights, which lets a test pick the 32-bit or 64-bit registry
    // view.
    if (RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return;
    }
    // The size is in bytes and includes the terminator: two UTF-16 units of text give (2 + 1) * 2
    // = 6.
    RegSetValueExW(key, name == nullptr ? nullptr : value_name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void InventoryWorld::SetManyUserDefaults(const std::vector<std::pair<std::string, std::string>>& keys) {
    if (keys.empty()) return;
    if (sandbox_.Prefix().empty()) {
        // With the shared prefix every key goes through Set, so it is noted for cleanup.
        for (const auto& [path, text] : keys) Set(HKEY_CURRENT_USER, path, nullptr, text);
        return;
    }
    // The first through the registry calls, so that user.reg exists with its header.
    Set(HKEY_CURRENT_USER, keys.front().first, nullptr, keys.front().second);
    // Puts a backslash before backslashes and quotes, which would otherwise be read as syntax in
    // the hive text: Software\A is written as Software\\A.
    auto escaped = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
        return out;
    };
    std::string lines;
    // Starts at 1 because the first key is already stored. These keys are not noted for cleanup,
    // as they disappear with the prefix.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        lines += "\n[" + escaped(keys[i].first) + "] 1700000000\n@=\"" + escaped(keys[i].second) + "\"\n";
    }
    // Opened for appending, to keep the header and the first key.
    std::ofstream hive(sandbox_.Prefix() / "user.reg", std::ios::binary | std::ios::app);
    hive << lines;
}

std::string InventoryWorld::ProgramFiles() {
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion";
    const auto value = GetValue(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir");
    // More than one byte means there is text besides a terminator; a missing or empty value falls
    // through to the default, which is also stored so that later readers see the same folder.
    if (value && value->bytes.size() > 1) {
        std::string text = value->bytes;
        if (text.back() == '\0') text.pop_back();
        return text;
    }
    Set(HKEY_LOCAL_MACHINE, key, "ProgramFilesDir", "C:\\Program Files");
    return "C:\\Program Files";
}

std::string InventoryWorld::LocalAppData() const {
    WCHAR path[MAX_PATH] = {};
    // The test may make the folder (a fresh POSIX prefix has none); the inventory never does.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                path))) {
        return {};
    }
    return inventory::ToUtf8(inventory::WideString(path));
}

const InstalledBrowser* FindBrowser(const std::vector<InstalledBrowser>& browsers, const std::string& path) {
    for (const InstalledBrowser& browser : browsers) {
        // Ignores case for ASCII letters, as Windows paths do. The first match wins, and the
        // pointer refers into the caller's vector, so it is valid only while that vector is
        // unchanged.
        if (lower(browser.path) == lower(path)) return &browser;
    }
    return nullptr;
}

} // namespace vandrel::test
