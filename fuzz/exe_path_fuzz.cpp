// Fuzzes executable path extraction and candidate intake: arbitrary command lines
// through GetShortExePath and UpdateList over a small real folder of browsers.
// Every '@' of the input stands for that folder's Windows path.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "platform/win32_api.h"
#include "support/browser_files.h"
#include "support/exe_path.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace {

struct BrowserFolder {
    vandrel::test::Sandbox sandbox;
    std::string root;  // its Windows path, without the closing backslash
    std::string first;
    std::string second;

    BrowserFolder() {
        root = sandbox.WinPath();
        root.pop_back();
        first = vandrel::test::WriteNetscape(sandbox, "Program Files/Netscape/Netscape 6/netscp6.exe", 6, 2);
        second = vandrel::test::WriteMicrosoft(sandbox, "Web Browser/msie6.exe", 6, 0);
        vandrel::test::WriteNetscape(sandbox, "Navigator/Program/netscape.exe", 4, 79);
        sandbox.WriteFile("Viewer/viewer.exe", vandrel::test::MakeBrowserExe("Viewer Works", 6, 0));
        sandbox.WriteFile("plain.txt", "no executable");
        sandbox.MakeDir("a b/c d");
        if (!sandbox.Prefix().empty()) {
            // Keep the walk inside the prefix: no Z: drive onto the whole machine.
            std::error_code ignored;
            std::filesystem::remove(sandbox.Prefix() / "dosdevices" / "z:", ignored);
            std::filesystem::create_directory_symlink(sandbox.HostPath("a b"), sandbox.HostPath("a b/c d/loop"),
                                                      ignored);
        }
    }
};

std::string expand(const std::string& text, const std::string& root) {
    std::string out;
    for (const char c : text) {
        if (c == '@') {
            out += root;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const BrowserFolder folder;
    vandrel::fuzz::FuzzInput input(data, size);
    const std::string text = expand(input.Rest(), folder.root);

    const KString shortened = GetShortExePath(text.c_str());
    const std::string short_path(static_cast<const char*>(shortened));
    if (short_path.size() >= MAX_PATH) std::abort();
    if (!short_path.empty()) {
        // A short path is a path of an existing file that shortens to itself.
        char again[MAX_PATH];
        const DWORD count = GetShortPathNameA(short_path.c_str(), again, MAX_PATH);
        if (count == 0 || count >= MAX_PATH || short_path != again) std::abort();
    }

    BrowserPathList list = {folder.first, folder.second};
    UpdateList(list, KString(text.c_str()));
    if (list.size() < 2 || list.size() > 3) std::abort();
    // Nothing new enters without a short path; an entry that entered exists.
    if (list.size() == 3) {
        if (short_path.empty() || list.back().empty() || _access(list.back().c_str(), 0) != 0) std::abort();
    }
    return 0;
}
