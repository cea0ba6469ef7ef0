// Makes the sample prefix: browser executables of several families and generations, one
// non-browser, registry entries that all five discovery probes find, and a stored list
// that holds a path whose file is gone.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "host_path.h"
#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "vandrel.h"

namespace {

constexpr const char kNetscape[] = "Netscape Communications Corporation";
constexpr const char kMicrosoft[] = "Microsoft Corporation";

struct SampleExe {
    const char* path;
    const char* company;
    std::uint16_t major;
    std::uint16_t minor;
};

constexpr SampleExe kExecutables[] = {
    {"C:\\Program Files\\Netscape\\Netscape\\Netscp.exe", kNetscape, 7, 1},
    {"C:\\Program Files\\Netscape\\Communicator\\Program\\netscape.exe", kNetscape, 4, 79},
    {"C:\\Program Files\\Netscape\\Netscape 6\\Netscp.exe", kNetscape, 6, 2},
    {"C:\\Program Files\\Navigator\\Program\\netscape.exe", kNetscape, 3, 4},
    {"C:\\Program Files\\Web Browser\\msie6.exe", kMicrosoft, 6, 0},
    {"C:\\Program Files\\Viewer\\viewer.exe", "Example Tools Ltd.", 2, 1},
};

struct SampleValue {
    HKEY root;
    const char* key;
    const char* name; // null: the key's default value
    const char* text;
};

const SampleValue kValues[] = {
    {HKEY_CLASSES_ROOT, "NetscapeMarkup\\shell\\open\\command", nullptr,
     "\"C:\\Program Files\\Netscape\\Netscape\\Netscp.exe\" -url \"%1\""},
    {HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape Navigator\\4.79 (en)\\Main", "Install Directory",
     "C:\\Program Files\\Netscape\\Communicator"},
    {HKEY_LOCAL_MACHINE, "Software\\Netscape\\Netscape 6\\6.2 (en)\\Main", "Install Directory",
     "C:\\Program Files\\Netscape\\Netscape 6\\"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Netscape Navigator 3.04",
     "UninstallString", "C:\\Windows\\nsuninst.exe -f\"C:\\Program Files\\Navigator\\nsuninst.log\""},
    {HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr,
     "\"C:\\Program Files\\Web Browser\\msie6.exe\" -nohome"},
};

bool write_file(const std::string& windows_path, const std::string& bytes) {
    const auto path = vandrel::sample::HostPath(windows_path);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool set_string(const SampleValue& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(value.root, value.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::string text = value.text;
    const LONG result = RegSetValueExA(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!vandrel::sample::UsePrefix(argc, argv, error)) {
        std::cerr << error << '\n';
        return 2;
    }
    bool ok = true;
    for (const SampleExe& exe : kExecutables) {
        ok = write_file(exe.path, vandrel::test::MakeBrowserExe(exe.company, exe.major, exe.minor)) && ok;
    }
    // The uninstall string names this file; its folder holds Program\netscape.exe.
    ok = write_file("C:\\Program Files\\Navigator\\nsuninst.log", "uninstall log\r\n") && ok;
    for (const SampleValue& value : kValues) {
        ok = set_string(value) && ok;
    }
    // The stored list of an earlier run: one browser, one that was removed since, one non-browser.
    BrowserPathList stored = {
        "C:\\Program Files\\Web Browser\\msie6.exe",
        "C:\\Program Files\\Old Browser\\oldbrowser.exe",
        "C:\\Program Files\\Viewer\\viewer.exe",
    };
    SaveBrowserPathList(stored);
    if (!ok) {
        std::cerr << "vandrel_make_sample: could not write the whole sample\n";
        return 1;
    }
    return 0;
}
