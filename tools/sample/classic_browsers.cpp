// The classic part of the sample: browser executables of several families and generations,
// one non-browser, registry entries that all five discovery probes find, and a stored list
// that holds a path whose file is gone.
#include "sample_layout.h"

namespace vandrel::sample {
namespace {

constexpr const char kNetscape[] = "Netscape Communications Corporation";
constexpr const char kMicrosoft[] = "Microsoft Corporation";

// The resource these executables carry: CompanyName and the version major.minor.0.0.
SampleFile classic_exe(const char* path, const char* company, std::uint16_t major, std::uint16_t minor) {
    SampleFile file;
    file.path = path;
    file.machine = test::Machine::x86;
    file.product.company = company;
    file.product.fixed_file_version = {major, minor, 0, 0};
    file.product.fixed_product_version = {major, minor, 0, 0};
    return file;
}

// Installers of that time were 32-bit programs: on a 64-bit system their machine keys
// lie in the 32-bit view, where the 32-bit library looks for them.
SampleValue classic_value(Root root, const char* key, std::optional<std::string> name, const char* text) {
    return SampleValue{root, Writer::x86, key, std::move(name), 1, text, true};
}

} // namespace

Layout ClassicLayout() {
    Layout layout;
    layout.files = {
        classic_exe("{PF}\\Netscape\\Netscape\\Netscp.exe", kNetscape, 7, 1),
        classic_exe("{PF}\\Netscape\\Communicator\\Program\\netscape.exe", kNetscape, 4, 79),
        classic_exe("{PF}\\Netscape\\Netscape 6\\Netscp.exe", kNetscape, 6, 2),
        classic_exe("{PF}\\Navigator\\Program\\netscape.exe", kNetscape, 3, 4),
        classic_exe("{PF}\\Web Browser\\msie6.exe", kMicrosoft, 6, 0),
        classic_exe("{PF}\\Viewer\\viewer.exe", "Example Tools Ltd.", 2, 1),
    };
    layout.values = {
        classic_value(Root::classes, "NetscapeMarkup\\shell\\open\\command", std::nullopt,
                      "\"C:\\Program Files\\Netscape\\Netscape\\Netscp.exe\" -url \"%1\""),
        classic_value(Root::machine, "Software\\Netscape\\Netscape Navigator\\4.79 (en)\\Main",
                      "Install Directory", "C:\\Program Files\\Netscape\\Communicator"),
        classic_value(Root::machine, "Software\\Netscape\\Netscape 6\\6.2 (en)\\Main", "Install Directory",
                      "C:\\Program Files\\Netscape\\Netscape 6\\"),
        classic_value(Root::machine,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Netscape Navigator 3.04",
                      "UninstallString",
                      "C:\\Windows\\nsuninst.exe -f\"C:\\Program Files\\Navigator\\nsuninst.log\""),
        classic_value(Root::classes, "htmlfile\\shell\\open\\command", std::nullopt,
                      "\"C:\\Program Files\\Web Browser\\msie6.exe\" -nohome"),
    };
    // The uninstall string names this file; its folder holds Program\netscape.exe.
    layout.other_files = {{"{PF}\\Navigator\\nsuninst.log", "uninstall log\r\n"}};
    // One browser, one that was removed since, one non-browser.
    layout.stored = {
        "C:\\Program Files\\Web Browser\\msie6.exe",
        "C:\\Program Files\\Old Browser\\oldbrowser.exe",
        "C:\\Program Files\\Viewer\\viewer.exe",
    };
    return layout;
}

} // namespace vandrel::sample
