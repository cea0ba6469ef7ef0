// The Wine sandbox: a fresh folder on C: of the test prefix; the keys the library reads and writes are cleared.
#include <string>

#include "platform/win32_api.h"

#include "support/sandbox.h"

namespace vandrel::test {
namespace {

// Gives each sandbox its own folder on C: and clears the library's registry keys both before and
// after use. The process id and this counter keep folder names apart between processes and within
// one. The keys belong to the whole prefix, so a second sandbox alive at the same time would lose
// its registry fixtures.
int sandbox_count = 0;

void clear_library_keys() {
    DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Korvalen");
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Netscape");
    DeleteKeyTree(HKEY_CLASSES_ROOT, "NetscapeMarkup");
    // Only the command key goes; the rest of htmlfile stays in the prefix.
    DeleteKeyTree(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command");
    HKEY uninstall = nullptr;
    const char* path = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &uninstall) == ERROR_SUCCESS) {
        char name[1024];
        DWORD index = 0;
        for (;;) {
            DWORD length = sizeof(name);
            if (RegEnumKeyExA(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            std::string lower(name);
            for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            if (lower.find("netscape") != std::string::npos) {
                DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string(path) + "\\" + name);
            } else {
                // The index advances only past a kept key: once key 2 is deleted, the next one
                // takes index 2.
                ++index;
            }
        }
        RegCloseKey(uninstall);
    }
}

} // namespace

Sandbox::Sandbox() {
    const std::string name = "vandrel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++sandbox_count);
    win_root_ = "C:\\" + name;
    root_ = std::filesystem::path(win_root_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::filesystem::create_directories(root_);
    clear_library_keys();
}

Sandbox::~Sandbox() {
    clear_library_keys();
    // The error_code form keeps a file that cannot be removed from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

} // namespace vandrel::test
