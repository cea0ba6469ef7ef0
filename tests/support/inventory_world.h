// Fixtures for the browser inventory on both builds: browser executables with
// the version resources real ones carry, registry entries as installers write
// them, and cleanup of everything made (the Wine test prefix is shared).
#ifndef VANDREL_TEST_INVENTORY_WORLD_H
#define VANDREL_TEST_INVENTORY_WORLD_H

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"
#include "vandrel_browsers.h"

namespace vandrel::test {

// What an executable says about itself.
struct ExeDescription {
    std::string product;
    std::string company;
    std::string description;
    std::string original_filename;
    std::string product_version;          // the string; empty: none
    FourPartVersion fixed{1, 2, 3, 4};    // the fixed product version
    std::string machine = "x86";          // "x86", "x64" or "arm64"
    std::uint16_t language = 0x0409;      // of the translation and string table
};

// The bytes of a PE executable with that version resource.
std::string MakeDescribedExe(const ExeDescription& exe);

// Browsers as their installers leave them.
ExeDescription ChromeExe();
ExeDescription FirefoxExe();
ExeDescription EdgeExe();

class InventoryWorld {
public:
    InventoryWorld() = default;
    // win64: on POSIX the sandbox prefix is made a 64-bit one (two registry views);
    // under Wine the test prefix is what it is.
    explicit InventoryWorld(bool win64);
    ~InventoryWorld();
    InventoryWorld(const InventoryWorld&) = delete;
    InventoryWorld& operator=(const InventoryWorld&) = delete;

    // An executable in the sandbox; returns its Windows path.
    std::string Exe(const std::string& relative, const ExeDescription& exe);
    // An executable on the prefix's C: drive ("Program Files/Vivaldi/..."), removed afterwards.
    std::string DriveExe(const std::string& relative, const ExeDescription& exe);
    // An executable at a Windows path on C: (the local application data, say), removed afterwards.
    std::string ExeAt(const std::string& windows_path, const ExeDescription& exe);

    // A value set; the keys made for it, and the value itself, are removed afterwards.
    void Set(HKEY root, const std::string& path, const char* name, const std::string& text, DWORD type = REG_SZ);
    // A UTF-8 text written as UTF-16 through the wide calls, in a registry view (KEY_WOW64_64KEY,
    // KEY_WOW64_32KEY or 0 for the process's own).
    void SetWide(HKEY root, const std::string& path, const char* name, const std::string& utf8, REGSAM view = 0);
    void SetBytes(HKEY root, const std::string& path, const char* name, DWORD type, const std::string& bytes);
    // Many keys below HKCU at once, each with a default string value (ASCII): on POSIX
    // appended to user.reg in one write, under Wine set one by one.
    void SetManyUserDefaults(const std::vector<std::pair<std::string, std::string>>& keys);

    // The ProgramFilesDir the inventory will read (set to C:\Program Files in a fresh POSIX prefix).
    std::string ProgramFiles();
    // The user's local application data folder as the shell gives it (UTF-8), made when missing.
    std::string LocalAppData() const;

    std::vector<InstalledBrowser> Browsers() const { return ListInstalledBrowsers(); }

    const Sandbox& Box() const { return sandbox_; }

private:
    void remember_key(HKEY root, const std::string& path, const char* name);
    std::filesystem::path host_of(const std::string& windows_path) const;

    Sandbox sandbox_;
    std::vector<std::pair<HKEY, std::string>> made_keys_;
    std::vector<std::pair<std::pair<HKEY, std::string>, std::string>> added_values_;
    std::vector<std::filesystem::path> made_files_;
};

// The record of the file at the Windows path (any case), or null.
const InstalledBrowser* FindBrowser(const std::vector<InstalledBrowser>& browsers, const std::string& path);

// Removes a value from the shared Wine test prefix (on POSIX nothing: the prefix goes with its sandbox).
void RemoveValue(HKEY root, const std::string& path, const std::string& name);

} // namespace vandrel::test

#endif
