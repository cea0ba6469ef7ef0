// The POSIX registry against real Wine: prefixes made by wineboot read key for key and
// written back byte for byte, Wine reading what the layer wrote, and writes refused while
// a wineserver holds the prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/text/codepage.h"
#include "platform/posix/registry/registry_hive.h"
#include "support/posix/registry_key_line.h"
#include "platform/win32_api.h"
#include "support/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = vandrel::posix::reg;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a Wine command in the prefix, quietly; true when it exits with 0.
bool Wine(const fs::path& prefix, const std::string& arch, const std::string& command) {
    const std::string line = "env WINEPREFIX='" + prefix.string() + "' WINEARCH=" + arch +
                             " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'"
                             " DISPLAY= WAYLAND_DISPLAY= " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

bool HaveWine() { return std::system("command -v wineboot >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1") == 0; }

// A fresh prefix made by wineboot under the build tree, its server stopped.
fs::path MakePrefix(const std::string& arch) {
    const fs::path prefix = fs::absolute("wine-prefixes") / arch;
    Wine(prefix, arch, "wineserver -k");
    fs::remove_all(prefix);
    fs::create_directories(prefix);
    if (!Wine(prefix, arch, "wineboot -i") || !Wine(prefix, arch, "wineserver -w")) return {};
    return prefix;
}

struct Section {
    std::u16string path;
    std::vector<std::string> value_lines; // with continuation lines, without the final newline
};

// The file's key lines and value lines, read the plain way.
std::vector<Section> Sections(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            sections.push_back({*reg::parse_key_name(line), {}});
        } else if (!sections.empty() && !line.empty() && (line[0] == '"' || line[0] == '@')) {
            std::string whole = line;
            while (!whole.empty() && whole.back() == '\\' && std::getline(in, line)) whole += "\n" + line;
            sections.back().value_lines.push_back(whole);
        }
    }
    return sections;
}

class RegistryWineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RegistryWineTest, WinebootHivesReadKeyForKeyAndWriteBackByteForByte) {
    if (!HaveWine()) GTEST_SKIP() << "Wine is not installed";
    const std::string arch = GetParam();
    const fs::path prefix = MakePrefix(arch);
    ASSERT_FALSE(prefix.empty()) << "wineboot failed for " << arch;

    for (const char* file : {"system.reg", "user.reg"}) {
        const std::string text = ReadText(prefix / file);
        const reg::Hive hive(text);
        ASSERT_TRUE(hive.is_registry_file());
        EXPECT_EQ(hive.win64(), arch == "win64");
        EXPECT_EQ(hive.serialize(), text) << file;
        std::size_t keys = 0, values = 0;
        for (const Section& section : Sections(text)) {
            ++keys;
            ASSERT_TRUE(hive.key_exists(section.path));
            for (const std::string& line : section.value_lines) {
                const auto parsed = reg::parse_value_line(line);
                ASSERT_TRUE(parsed) << line;
                const auto stored = hive.value(section.path, parsed->name);
                ASSERT_TRUE(stored) << line;
                // Wine's own line is what the layer would write for that value.
                EXPECT_EQ(reg::format_value_line(parsed->name, *stored), line + "\n");
                ++values;
            }
        }
        EXPECT_GT(keys, 40u) << file;
        EXPECT_GT(values, 40u) << file;
    }

    // A key written and removed again through the API leaves the files as they were.
    setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    const std::string user = ReadText(prefix / "user.reg");
    const std::string system = ReadText(prefix / "system.reg");
    EXPECT_TRUE(WriteRegString("Software\\Wine\\Vandrel Probe", "v", HKEY_CURRENT_USER, "x"));
    EXPECT_NE(ReadText(prefix / "user.reg"), user);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Wine\\Vandrel Probe"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(prefix / "user.reg"), user);
    EXPECT_TRUE(WriteRegString("Software\\Classes\\Vandrel.Probe", "v", HKEY_LOCAL_MACHINE, "x"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Vandrel.Probe"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(prefix / "system.reg"), system);
    unsetenv("VANDREL_PREFIX");
}

TEST_P(RegistryWineTest, WineReadsBackWhatTheLayerWrote) {
    if (!HaveWine()) GTEST_SKIP() << "Wine is not installed";
    const std::string arch = GetParam();
    const fs::path prefix = fs::absolute("wine-prefixes") / arch;
    if (!fs::exists(prefix / "user.reg")) GTEST_SKIP() << "no prefix";
    setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vandrel Round Trip", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
    } values[] = {
        // Values not written as quoted strings rewrite the file; new texts are added at
        // its end, each in a section of its own; a text set again ("plain") rewrites it.
        {"zero", REG_SZ, ""},
        {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"binary", REG_BINARY, std::string(90, '\x5a')},
        {"qword", REG_QWORD, std::string(8, '\1')},
        {"plain", REG_SZ, std::string("first, then replaced\0", 21)},
        {"plain", REG_SZ, std::string("C:\\dir\\\"quoted\"\\x\0", 19)},
        {"ansi", REG_SZ, std::string("\xe9\x81\xa0" "a\x80\0", 6)},
        {"controls", REG_SZ, std::string("\t\n\r\x01" "2\x7f\0", 7)},
        {"inner nul", REG_SZ, std::string("ab\0cd\0", 6)},
        {"empty", REG_SZ, std::string("\0", 1)},
        {"expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15)},
        {"multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
        {nullptr, REG_SZ, std::string("default\0", 8)},
    };
    for (const auto& v : values) {
        ASSERT_EQ(RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                                 static_cast<DWORD>(v.bytes.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    unsetenv("VANDREL_PREFIX");
    const auto ours = Sections(ReadText(prefix / "user.reg"));

    // Wine loads the file, and saves it again when its server stops.
    // (Wine's reg.exe itself crashes on the zero-byte text, so any other program loads it.)
    ASSERT_TRUE(Wine(prefix, arch, "wine cmd /c exit 0"));
    ASSERT_TRUE(Wine(prefix, arch, "wineserver -w"));
    const auto theirs = Sections(ReadText(prefix / "user.reg"));
    // Every section of the key, merged as Wine merges them: a later line of a name wins.
    const auto find = [](const std::vector<Section>& sections) {
        std::map<std::u16string, std::string> lines;
        for (const Section& s : sections) {
            if (s.path != u"Software\\Vandrel Round Trip") continue;
            for (const std::string& line : s.value_lines) lines[reg::fold_name(reg::parse_value_line(line)->name)] = line;
        }
        return lines;
    };
    std::size_t sections = 0;
    for (const Section& s : ours) sections += s.path == u"Software\\Vandrel Round Trip";
    EXPECT_EQ(sections, 8u) << "the merged section of the last rewrite and the seven texts added after it";
    EXPECT_EQ(find(ours).size(), std::size(values) - 1);
    EXPECT_EQ(find(ours).at(u"plain"), "\"plain\"=\"C:\\\\dir\\\\\\\"quoted\\\"\\\\x\\0\"");
    EXPECT_EQ(find(theirs), find(ours));
}

TEST_P(RegistryWineTest, WritesAreRefusedWhileAWineserverHoldsThePrefix) {
    if (!HaveWine()) GTEST_SKIP() << "Wine is not installed";
    const std::string arch = GetParam();
    const fs::path prefix = fs::absolute("wine-prefixes") / arch;
    if (!fs::exists(prefix / "user.reg")) GTEST_SKIP() << "no prefix";
    Wine(prefix, arch, "wineserver -w");
    Wine(prefix, arch, "wineserver -p");
    setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    int boxes = 0;
    static int* counter = nullptr;
    counter = &boxes;
    const auto previous = vandrel::platform::SetMessageBoxFunction([](HWND, LPCSTR, LPCSTR, UINT) {
        ++*counter;
        return IDOK;
    });
    const std::string before = ReadText(prefix / "user.reg");
    EXPECT_FALSE(WriteRegString("Software\\Vandrel Refused", "v", HKEY_CURRENT_USER, "x"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ReadText(prefix / "user.reg"), before);
    // Reading goes on.
    EXPECT_STRNE(ReadRegString("Control Panel\\Desktop", "FontSmoothing", HKEY_CURRENT_USER, "none"), "none");
    vandrel::platform::SetMessageBoxFunction(previous);
    unsetenv("VANDREL_PREFIX");
    Wine(prefix, arch, "wineserver -k");
    Wine(prefix, arch, "wineserver -w");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, RegistryWineTest, ::testing::Values("win32", "win64"));

} // namespace
