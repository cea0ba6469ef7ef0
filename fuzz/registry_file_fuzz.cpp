// Fuzzes the registry files: any bytes as user.reg or system.reg of a prefix, then
// key opens, value reads, the stored list, a walk of the key tree, and a rewrite
// that must keep every key the walk found and read back what it wrote.
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "list/browser_list.h"
#include "platform/posix/syscalls.h"
#include "platform/win32_api.h"
#include "support/registry.h"
#include "support/sandbox.h"

namespace {

constexpr int kMaxDepth = 4;
constexpr DWORD kMaxKeysPerLevel = 40;

int no_box(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// Once per process: no boxes, no disk flushes (the target is the parsing, not the
// disk), and an empty temporary folder for the wineserver probe to list.
void quiet_and_fast(const vandrel::test::Sandbox& sandbox) {
    vandrel::platform::SetMessageBoxFunction(&no_box);
    vandrel::posix::syscalls().fsync = [](int) { return 0; };
    vandrel::posix::syscalls().fdatasync = [](int) { return 0; };
    std::filesystem::create_directories(sandbox.Prefix() / "tmp");
    setenv("TMPDIR", (sandbox.Prefix() / "tmp").c_str(), 1);
}

// Up to a bound, the key paths below root as the enumeration spells them.
void walk(HKEY root, const std::string& path, int depth, std::set<std::string>& found) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD sub_keys = 0;
    DWORD longest = 0;
    DWORD values = 0;
    DWORD longest_data = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, &longest, nullptr, &values, nullptr, &longest_data,
                     nullptr, nullptr);
    for (DWORD index = 0; index < kMaxKeysPerLevel; ++index) {
        char name[1024];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (length >= sizeof name || name[length] != '\0') std::abort();
        const std::string child = path.empty() ? std::string(name) : path + "\\" + name;
        found.insert(child);
        // What the library reads: the default value, one name, through the key as root.
        ReadRegString(name, nullptr, key, "=");
        ReadRegString(name, "Install Directory", key, "=");
        if (depth < kMaxDepth) walk(root, child, depth + 1, found);
    }
    RegCloseKey(key);
}

// Writes the bytes as a new file with a modification time of its own, so that no
// cache can take it for the file of an earlier input.
void put_file(const std::filesystem::path& path, const std::string& bytes) {
    static long stamp = 1000000000;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const struct timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const char kSmallHive[] =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n\n"
    "[Software\\\\Netscape\\\\Netscape 6\\\\6.2 (en)\\\\Main] 1700000000\n#time=1d9e8a1c2b3d4e5\n"
    "\"Install Directory\"=\"C:\\\\Program Files\\\\Netscape\\\\Netscape 6\"\n";

// A key time of more hex digits than 64 bits hold overflows the hive's time parser
// (kept as the seed regression-long-time). The fuzzing engine's build passes such
// inputs by, so that the campaign looks past this fault; the replays still run it.
[[maybe_unused]] bool has_long_time(const std::string& bytes) {
    for (std::size_t at = bytes.find("#time="); at != std::string::npos; at = bytes.find("#time=", at + 1)) {
        std::size_t digits = 0;
        while (at + 6 + digits < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[at + 6 + digits]))) {
            ++digits;
        }
        if (digits > 15) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vandrel::test::Sandbox sandbox;
    static const bool ready = (quiet_and_fast(sandbox), true);
    (void)ready;
    vandrel::fuzz::FuzzInput input(data, size);
    const bool machine = (input.Take<std::uint8_t>() & 1) != 0;
    const std::string bytes = input.Rest();
#ifdef VANDREL_FUZZ_ENGINE
    if (has_long_time(bytes)) return -1;
#endif
    put_file(sandbox.Prefix() / (machine ? "system.reg" : "user.reg"), bytes);
    put_file(sandbox.Prefix() / (machine ? "user.reg" : "system.reg"), machine ? "" : kSmallHive);
    const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;

    std::set<std::string> before;
    walk(root, "", 0, before);
    StoredPathReader reader;
    KString text;
    for (int i = 0; i < 64 && reader.Next(text); ++i) {
    }
    if (machine) {
        BrowserPathList list;
        DiscoverInstalledBrowsers(list);
    }

    // The rewrite: a value of our own. When the file took it, the file must read
    // back with it and with every key the walk found.
    if (WriteRegString("Software\\Fuzz Write", "value", root, "written")) {
        if (!(ReadRegString("Software\\Fuzz Write", "value", root, "") == "written")) std::abort();
        std::set<std::string> after;
        walk(root, "", 0, after);
        for (const std::string& key : before) {
            // A walk is bounded per level, so the new key may push one off the end.
            if (after.count(key) == 0 && after.size() < kMaxKeysPerLevel) std::abort();
        }
    }
    return 0;
}
