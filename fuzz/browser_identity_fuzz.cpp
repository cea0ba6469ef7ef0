// Fuzzes what the inventory identifies a browser by: any bytes as a registered executable
// (or as the version resource of an otherwise sound one, of a chosen machine type), with
// any arguments after it in its StartMenuInternet command; then the whole inventory, whose
// records must keep to the values the interface names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"
#include "vandrel_browsers.h"

namespace {

constexpr char kCommandKey[] = "Software\\Clients\\StartMenuInternet\\Fuzzed Browser\\shell\\open\\command";

// Lead bytes and the count of continuation bytes; surrogate code points are let through.
bool valid_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (lead >= 0xc2 && lead < 0xe0) {
            extra = 1;
        } else if (lead >= 0xe0 && lead < 0xf0) {
            extra = 2;
        } else if (lead >= 0xf0 && lead < 0xf5) {
            extra = 3;
        } else if (lead >= 0x80) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

bool one_of(const std::string& text, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&text](const char* name) { return text == name; });
}

void check(const std::vector<vandrel::InstalledBrowser>& records) {
    static const std::vector<std::string> kSources = {"start-menu", "registered-apps", "app-paths", "progid",
                                                      "uninstall", "vendor", "folder", "classic", "stored"};
    int defaults = 0;
    std::set<std::string> paths;
    for (const vandrel::InstalledBrowser& record : records) {
        std::string lower = record.path;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
            return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        });
        if (record.path.empty() || !paths.insert(lower).second) std::abort();
        if (!valid_utf8(record.path) || !valid_utf8(record.name) || !valid_utf8(record.version)) std::abort();
        if (!one_of(record.family, {"chrome", "chromium", "edge", "brave", "opera", "vivaldi", "yandex", "firefox",
                                    "waterfox", "librewolf", "pale-moon", "seamonkey", "tor", "ie", "netscape",
                                    "other"})) {
            std::abort();
        }
        if (!one_of(record.channel, {"", "stable", "beta", "dev", "canary", "nightly", "developer", "esr"})) std::abort();
        if (!one_of(record.arch, {"", "x86", "x64", "arm64"})) std::abort();
        if (!one_of(record.scope, {"machine", "user"})) std::abort();
        if (record.found_by.empty()) std::abort();
        std::size_t last = 0;
        for (std::size_t i = 0; i < record.found_by.size(); ++i) {
            const auto at = std::find(kSources.begin(), kSources.end(), record.found_by[i]);
            if (at == kSources.end()) std::abort();
            const auto position = static_cast<std::size_t>(at - kSources.begin());
            if (i > 0 && position <= last) std::abort();
            last = position;
        }
        if (record.classic < BROWSER_UNKNOWN || record.classic > BROWSER_MS_7 || record.classic == 9) std::abort();
        defaults += record.is_default ? 1 : 0;
    }
    if (defaults > 1) std::abort();
}

} // namespace

// Input: a mode byte (bit 0 wraps the rest into a sound PE as its resource, bits 1-2 pick
// its machine: x86, x64, arm64 or an unknown one), the command's arguments up to a NUL, the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vandrel::test::Sandbox sandbox;
    vandrel::fuzz::FuzzInput input(data, size);
    const auto mode = input.Take<std::uint8_t>();
    const std::string arguments = input.TakeText();
    std::string bytes = input.Rest();
    if ((mode & 1) != 0) {
        static constexpr vandrel::test::Machine kMachines[] = {
            vandrel::test::Machine::x86, vandrel::test::Machine::x64, vandrel::test::Machine::arm64,
            static_cast<vandrel::test::Machine>(0x01c4)};
        const vandrel::test::Machine machine = kMachines[(mode >> 1) & 3];
        vandrel::test::PeOptions options;
        options.pe32_plus = machine != vandrel::test::Machine::x86;
        options.resource = bytes;
        bytes = vandrel::test::BuildPe(options, machine).bytes;
    }
    const std::string path = sandbox.WriteFile("Fuzzed\\browser.exe", bytes);
    const std::string command = "\"" + path + "\"" + arguments;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kCommandKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
    }
    check(vandrel::ListInstalledBrowsers());
    return 0;
}
