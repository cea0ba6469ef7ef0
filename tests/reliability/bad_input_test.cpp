// Hostile and broken input gives the neutral result and never a crash: values of
// every type and size, huge keys and names, damaged PE files, huge command lines,
// symbolic-link loops, and prefixes that are no folder or cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "hive_check.h"
#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/browser_files.h"
#include "support/exe_path.h"
#include "support/pe_writer.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

using vandrel::reliability::BoxCounter;
using vandrel::reliability::ReadBytes;
using vandrel::reliability::ReadStoredList;
using vandrel::test::Sandbox;

// ---- registry values -------------------------------------------------------

TEST(BadRegistryInput, ValuesOfEveryTypeAndSizeReadAsTheirTextOrTheDefault) {
    Sandbox box;
    // Windows names the types 0 to 11, and the last number here is none of them. With 10 sizes,
    // each with and without a NUL inside, this makes 260 values; only REG_SZ and REG_EXPAND_SZ may
    // come back as text.
    const DWORD types[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, 5, 6, REG_MULTI_SZ, 8, 9, 10,
                           11, 0x12345678};
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 7, 8, 255, 4096, 100000};
    int n = 0;
    for (const DWORD type : types) {
        for (const std::size_t size : sizes) {
            for (const bool inner_nul : {false, true}) {
                std::string data(size, '\0');
                // The repeating alphabet makes a text that is cut short or shifted differ from the
                // expected one, which a single repeated letter would not always show.
                for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('A' + i % 26);
                // Size 7 puts the NUL at index 3 and leaves "ABC"; size 1 puts it at index 0 and
                // leaves the empty text. Size 0 has no byte to replace.
                if (inner_nul && size > 0) data[size / 2] = '\0';
                const std::string name = "v" + std::to_string(n++);
                ASSERT_EQ(vandrel::test::SetValue(HKEY_CURRENT_USER, "Software\\Types", name.c_str(), type, data),
                          ERROR_SUCCESS)
                    << type << " " << size;
                const KString got = ReadRegString("Software\\Types", name.c_str(), HKEY_CURRENT_USER, "dflt");
                const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
                // A string's text ends at its first NUL, or is all its bytes without one.
                const std::string want = text ? data.substr(0, data.find('\0')) : "dflt";
                EXPECT_EQ(std::string(static_cast<const char*>(got)), want)
                    << "type " << type << ", " << size << " bytes" << (inner_nul ? ", NUL inside" : "");
            }
        }
    }
}

TEST(BadRegistryInput, AStoredListStopsAtTheFirstValueOfAnotherType) {
    Sandbox box;
    const std::string key = BROWSER_PATHS_KEY;
    ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, key, "Path0", "C:\\a.exe"), ERROR_SUCCESS);
    // Stored without its NUL and still expected in the list: a missing NUL does not end the list,
    // only the wrong type does.
    ASSERT_EQ(vandrel::test::SetValue(HKEY_CURRENT_USER, key, "Path1", REG_SZ, "C:\\no-nul.exe"), ERROR_SUCCESS);
    ASSERT_EQ(vandrel::test::SetValue(HKEY_CURRENT_USER, key, "Path2", REG_DWORD, std::string(4, '\1')), ERROR_SUCCESS);
    // A sound value behind the gap. It must not be listed, which shows that the reading stops at
    // Path2 and does not merely skip it.
    ASSERT_EQ(vandrel::test::SetString(HKEY_CURRENT_USER, key, "Path3", "C:\\behind.exe"), ERROR_SUCCESS);
    EXPECT_EQ(ReadStoredList(), (std::vector<std::string>{"C:\\a.exe", "C:\\no-nul.exe"}));
}

// The registry file written by hand, as a big Wine hive would be.
void write_hive(const Sandbox& box, const char* file, const std::string& header_root, const std::string& body) {
    // Two things are left to the caller: header_root arrives with its backslashes already doubled,
    // and each section in body starts with its own line break, so the parts can simply be joined.
    const std::string text = "WINE REGISTRY Version 2\n;; All keys relative to " + header_root + "\n\n#arch=win32\n" + body;
    vandrel::reliability::ReplaceBytes(box.Prefix() / file, text);
}

// The hive text doubles each backslash of a key path, and a C++ literal doubles it again, which is
// why the callers write four for one. The values must end with a line break.
std::string key_section(const std::string& escaped_path, const std::string& values) {
    return "\n[" + escaped_path + "] 1797944422\n#time=1dd92146761d87e\n" + values;
}

TEST(BadRegistryInput, KeysWithThousandsOfSubKeysAndNamesOf1024BytesAndMore) {
    Sandbox box;
    const std::string browser = vandrel::test::WriteNetscape(box, "Netscape 6/Netscp.exe", 6, 2);
    const std::string folder = box.WinPath("Netscape 6\\");
    std::string escaped_folder;
    // The folder comes from the sandbox with single backslashes, but it is placed inside hive
    // text, where each has to be doubled.
    for (const char c : folder) escaped_folder += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string body;
    // 5000 install keys of which only the last names a browser's folder.
    for (int i = 0; i < 5000; ++i) {
        const std::string dir = i == 4999 ? escaped_folder : "C:\\\\Nowhere\\\\" + std::to_string(i) + "\\\\";
        // Adding 100000 gives every key number six digits, so sorting by text equals sorting by
        // number and the one real folder, k104999, comes last. A search that gives up early would
        // miss it.
        body += key_section("Software\\\\Netscape\\\\Netscape 6\\\\k" + std::to_string(100000 + i) + "\\\\Main",
                            "\"Install Directory\"=\"" + dir + "\"\n");
    }
    // Uninstall entries whose names reach and pass the 1024-character buffer of the walk.
    for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
        // The prefix has 8 letters, so a length of 1022 adds 1014 more.
        const std::string name = "netscape" + std::string(length - 8, 'n');
        // These entries point at the same folder as the last install key, so whether or not they
        // are read the list must hold one browser.
        body += key_section("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + name,
                            "\"UninstallString\"=\"x -f " + escaped_folder + "x\"\n");
    }
    write_hive(box, "system.reg", "REGISTRY\\\\Machine", body);

    BrowserPathList list;
    DiscoverInstalledBrowsers(list);
    ASSERT_EQ(list.size(), 1u) << "the one browser of 5000 install keys";
    // Both sides pass through GetShortExePath, so two spellings of the same file compare as equal.
    EXPECT_EQ(GetShortExePath(list.front().c_str()), GetShortExePath(browser.c_str()));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                            KEY_ENUMERATE_SUB_KEYS, &key),
              ERROR_SUCCESS);
    int fitted = 0;
    for (DWORD index = 0;; ++index) {
        char name[1024];
        // Set again in each round because the call changes it. A name of 1023 characters fills the
        // 1024 bytes with its NUL, and one of 1024 is already too long.
        DWORD length = sizeof name;
        const LONG result = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS) {
            ++fitted;
            EXPECT_LT(length, sizeof name);
            EXPECT_EQ(name[length], '\0');
        } else {
            // A name that is too long fails only for its own index. The walk goes on, so the long
            // names do not hide the entries behind them.
            EXPECT_EQ(result, ERROR_MORE_DATA) << index;
        }
        // There are five entries, so the end should come at index 5. The limit stops a walk that
        // never reports it.
        ASSERT_LT(index, 10u);
    }
    RegCloseKey(key);
    EXPECT_EQ(fitted, 2) << "names of 1022 and 1023 characters fit with their NUL";
}

// Value names up to 16,383 characters and key name parts up to 255 are written and read back;
// longer ones are refused with one box, as Windows refuses them, and read as missing.
TEST(BadRegistryInput, LongNamesUpToTheLimitsWriteAndLongerOnesFailWithOneBox) {
    Sandbox box;
    struct Case {
        std::string key;
        std::size_t value_name;
        bool written;
    };
    // The pairs 16383/16384 and 255/256 stand on either side of the two limits. The last path has
    // its long part in the middle, so each part counts and not only the final one.
    const Case cases[] = {
        {"Software\\Long", 1023, true},
        {"Software\\Long", 16383, true},
        {"Software\\Long", 16384, false},
        {"Software\\Long", 70000, false},
        {"Software\\" + std::string(255, 'k'), 1, true},
        {"Software\\" + std::string(256, 'k'), 1, false},
        {"Software\\" + std::string(2000, 'k') + "\\under", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key.size()) + " " + std::to_string(c.value_name));
        const std::string name(c.value_name, 'n');
        // Made anew for each case, so the expected number of boxes is that of one write alone.
        BoxCounter boxes;
        EXPECT_EQ(WriteRegString(c.key.c_str(), name.c_str(), HKEY_CURRENT_USER, "short text"), c.written);
        EXPECT_EQ(boxes.Boxes(), c.written ? 0 : 1);
        // After a refused write the default shows that nothing was stored, not even under a
        // shortened name.
        EXPECT_EQ(ReadRegString(c.key.c_str(), name.c_str(), HKEY_CURRENT_USER, "dflt"),
                  c.written ? "short text" : "dflt");
    }
    // The limits are for names, not for data: 1,048,576 characters are written and read back
    // whole.
    const std::string text(1 << 20, 't');
    ASSERT_TRUE(WriteRegString("Software\\Long", "text", HKEY_CURRENT_USER, text.c_str()));
    EXPECT_EQ(std::string(static_cast<const char*>(ReadRegString("Software\\Long", "text", HKEY_CURRENT_USER, ""))),
              text);
}

// ---- PE files and version resources ----------------------------------------

TEST(BadExecutableInput, TruncatedCyclicAndOversizedResourcesGiveUnknown) {
    Sandbox box;
    vandrel::test::PeOptions options;
    options.resource = vandrel::test::BuildVersionResource([] {
        vandrel::test::VersionInfo info;
        info.product_version = {6, 2, 0, 0};
        info.translations = {vandrel::test::Translation{}};
        info.string_tables = {vandrel::test::StringTable{vandrel::test::Translation{}, {{"CompanyName", "Netscape"}}, ""}};
        return info;
    }());
    const vandrel::test::PeImage image = vandrel::test::BuildPe(options);
    // The undamaged image must be recognised first; otherwise an unknown result for the damaged
    // ones would prove nothing.
    ASSERT_EQ(GetBrowserVersion(box.WriteFile("sound.exe", image.bytes).c_str(), nullptr), BROWSER_NS_6);

    using vandrel::test::PutLe16;
    using vandrel::test::PutLe32;
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> cases;
    // Apart from the first two, the cuts use the offsets the builder returned, so they stay inside
    // the intended structure if the image layout changes. The last one removes a single byte.
    for (const std::size_t cut : {std::size_t{2}, std::size_t{64}, image.section_table_offset + 10,
                                  image.type_directory_offset + 8, image.language_directory_offset + 20,
                                  image.resource_data_offset + 10, image.bytes.size() - 1}) {
        cases.push_back({"truncated", image.bytes.substr(0, cut)});
    }
    std::string cyclic = image.bytes;  // the language level points back at the type directory
    // A resource directory has a 16-byte header followed by entries of 8 bytes, with the target in
    // the second half of each. So +16+4 is the target of the first entry. The high bit marks
    // another directory, and the remaining 0 is the offset of the root, which is the type
    // directory.
    PutLe32(cyclic, image.language_directory_offset + 16 + 4, 0x80000000u);
    cases.push_back({"cyclic directory", cyclic});
    std::string self = image.bytes;  // the name level points at itself
    // Targets count from the type directory, not from the start of the file, hence the
    // subtraction. If the name directory lies 24 bytes behind it, for example, the stored number
    // is 0x80000018.
    PutLe32(self, image.name_directory_offset + 16 + 4,
            0x80000000u | static_cast<std::uint32_t>(image.name_directory_offset - image.type_directory_offset));
    cases.push_back({"self-referencing directory", self});
    std::string past = image.bytes;  // the data entry claims more than the file holds
    // A data entry starts with the address of the data, followed by its size at +4. This damages
    // the size, the next case the address.
    PutLe32(past, image.data_entry_offset + 4, 0x7fffffffu);
    cases.push_back({"data size past the file", past});
    std::string far = image.bytes;
    PutLe32(far, image.data_entry_offset, 0xfffff000u);
    cases.push_back({"data far outside", far});
    std::string tree = image.bytes;  // the version tree claims more than its data
    // The version data begins with its total length in 16 bits; the length of the fixed info
    // follows at +2 and is damaged in the next case.
    PutLe16(tree, image.resource_data_offset, 0xffff);
    cases.push_back({"tree length past the data", tree});
    std::string value = image.bytes;
    PutLe16(value, image.resource_data_offset + 2, 0xffff);
    cases.push_back({"fixed info length past the tree", value});
    std::string sections = image.bytes;
    // The section count follows the 4-byte signature and the 2-byte machine field, hence +6.
    PutLe16(sections, image.pe_header_offset + 6, 0xffff);
    cases.push_back({"65535 sections", sections});
    std::string lfanew = image.bytes;
    // The field at 0x3c holds the offset of the PE header. With this number, adding as little as
    // 16 already overflows 32 bits, so a bounds check done in 32 bits could wrap around and pass.
    PutLe32(lfanew, 0x3c, 0xfffffff0u);
    cases.push_back({"PE header past the file", lfanew});

    for (const Damage& c : cases) {
        const std::string path = box.WriteFile("damaged.exe", c.bytes);
        std::uint32_t minor = 0xdeadbeef;
        const BROWSER got = GetBrowserVersion(path.c_str(), &minor);
        // The tree may still be read up to the damage; anything else is unknown.
        EXPECT_TRUE(got == BROWSER_UNKNOWN || got == BROWSER_NS_6) << c.what << ": " << got;
        // The sentinel must survive whichever of the two accepted answers comes back.
        EXPECT_EQ(minor, 0xdeadbeefu) << c.what;
        // Starts at 1 so that the check for 0 shows the call wrote it.
        DWORD handle = 1;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        EXPECT_EQ(handle, 0u) << c.what;
        // The size claimed by a damaged entry, such as 0x7fffffff, must not come through as the
        // size to allocate.
        EXPECT_LT(size, 1u << 20) << c.what;
    }
}

// ---- command lines and paths -----------------------------------------------

TEST(BadPathInput, CommandLinesOf100KBGiveNoPathAndLeaveTheListAlone) {
    Sandbox box;
    const std::string browser = vandrel::test::WriteNetscape(box, "Netscape 6/netscp6.exe", 6, 2);
    const std::string huge(100 * 1024, 'x');
    const std::vector<std::string> lines = {
        huge,
        "\"" + huge + "\"",
        "\"" + browser + "\" " + huge,  // a sound browser followed by 100 KB of arguments
        browser + huge,
        huge + " \"" + browser + "\"",
        "\"" + std::string(100 * 1024, ' ') + browser + std::string(100 * 1024, '\t') + "\"",
        std::string(100 * 1024, '\\'),
        std::string(50 * 1024, '"'),
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const KString shortened = GetShortExePath(lines[i].c_str());
        // One entry is there from the start, so an added path gives two entries and a refused one
        // leaves the list equal to what it was.
        BrowserPathList list = {"C:\\kept.exe"};
        UpdateList(list, KString(lines[i].c_str()));
        if (i == 2 || i == 5) {
            // Those name the browser: the arguments and the white space fall away.
            EXPECT_EQ(shortened, GetShortExePath(browser.c_str()));
            EXPECT_EQ(list.size(), 2u);
        } else {
            EXPECT_TRUE(shortened.IsEmpty()) << static_cast<const char*>(shortened);
            EXPECT_EQ(list, BrowserPathList{"C:\\kept.exe"});
        }
    }
}

TEST(BadPathInput, SymbolicLinkLoopsGiveNoPath) {
    Sandbox box;
    vandrel::test::WriteNetscape(box, "real/netscp6.exe", 6, 2);
    namespace fs = std::filesystem;
    // The targets are relative to the folder of each link, so a leads to b and b back to a, and
    // neither ever reaches a real folder.
    fs::create_directory_symlink("b", box.HostPath("a"));
    fs::create_directory_symlink("a", box.HostPath("b"));
    fs::create_symlink("self.exe", box.HostPath("self.exe"));
    fs::create_directory_symlink("..", box.HostPath("real/up"));  // a loop that resolves
    const std::vector<std::string> dead = {box.WinPath("a\\browser.exe"), box.WinPath("b\\a\\b\\x.exe"),
                                           box.WinPath("self.exe"), box.WinPath("a")};
    for (const std::string& path : dead) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(GetShortExePath(path.c_str()).IsEmpty());
        EXPECT_EQ(GetBrowserVersion(path.c_str(), nullptr), BROWSER_UNKNOWN);
        EXPECT_NE(_access(path.c_str(), 0), 0);
        BrowserPathList list;
        UpdateList(list, KString(path.c_str()));
        EXPECT_TRUE(list.empty());
    }
    // Round and round the loop that resolves: the file is found or not, and nothing hangs.
    std::string deep = "real";
    // Each turn crosses one link, 60 in all. Linux follows at most 40 links in one path, so
    // finding no file is a valid outcome too, and the check accepts either an empty list or one
    // entry.
    for (int i = 0; i < 60; ++i) deep += "\\up\\real";
    const std::string path = box.WinPath(deep + "\\netscp6.exe");
    BrowserPathList list;
    UpdateList(list, KString(path.c_str()));
    EXPECT_LE(list.size(), 1u);
}

// ---- the prefix --------------------------------------------------------------

// Points the layer at another prefix while it lives.
class PrefixOverride {
public:
    explicit PrefixOverride(const std::filesystem::path& prefix) {
        const char* old = std::getenv("VANDREL_PREFIX");
        saved_ = old != nullptr ? old : "";
        // The 1 replaces a value that is already set. The environment belongs to the whole
        // process, so two overrides must be nested and never overlap in another way.
        setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    }
    ~PrefixOverride() { setenv("VANDREL_PREFIX", saved_.c_str(), 1); }
    // A copy would put the old prefix back when it is destroyed, while the first object is still
    // meant to be in force.
    PrefixOverride(const PrefixOverride&) = delete;
    PrefixOverride& operator=(const PrefixOverride&) = delete;

private:
    std::string saved_;
};

TEST(BadPrefix, APrefixThatIsAFileOrCannotBeReadGivesDefaultsAndOneBoxPerWrite) {
    Sandbox box;
    namespace fs = std::filesystem;
    const fs::path base = box.HostPath("prefixes");
    fs::create_directories(base);
    struct Case {
        const char* what;
        fs::path prefix;
        fs::path untouched;  // must keep its bytes
    };
    std::vector<Case> cases;
    {
        // The temporary stream is destroyed at the end of the statement, which writes and closes
        // the file before any case uses it.
        std::ofstream(base / "file") << "not a folder";
        cases.push_back({"prefix is a file", base / "file", base / "file"});
        cases.push_back({"prefix below a file", base / "file" / "sub", base / "file"});
        fs::create_directories(base / "hive-folder" / "user.reg");
        cases.push_back({"user.reg is a folder", base / "hive-folder", ""});
        fs::create_directories(base / "hive-loop");
        // The target is relative, so the link names itself and opening it can never reach a file.
        fs::create_symlink("user.reg", base / "hive-loop" / "user.reg");
        cases.push_back({"user.reg is a link loop", base / "hive-loop", ""});
        fs::create_directories(base / "locked");
        // The content is a sound, empty hive, so only the missing permission can make this case
        // fail.
        std::ofstream(base / "locked" / "user.reg") << "WINE REGISTRY Version 2\n;; All keys relative to "
                                                       "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n";
        if (geteuid() != 0) {  // root reads every file whatever its mode
            fs::permissions(base / "locked" / "user.reg", fs::perms::none);
            // The folder keeps reading and searching but loses writing, so a new file cannot be
            // put in place of user.reg either.
            fs::permissions(base / "locked", fs::perms::owner_read | fs::perms::owner_exec);
            cases.push_back({"user.reg cannot be read", base / "locked", ""});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read before the override starts, so the bytes can be compared after all the calls of the
        // round.
        const std::string before = c.untouched.empty() ? "" : ReadBytes(c.untouched);
        // Ends with each round, so every case starts again from the sandbox's own prefix.
        PrefixOverride prefix(c.prefix);
        BoxCounter boxes;
        EXPECT_EQ(ReadRegString("Software\\Any", "v", HKEY_CURRENT_USER, "dflt"), "dflt");
        EXPECT_EQ(GetBrowserVersion("C:\\x\\netscp6.exe", nullptr), BROWSER_NS_6);  // by its name alone
        EXPECT_FALSE(WriteRegString("Software\\Any", "v", HKEY_CURRENT_USER, "text"));
        EXPECT_EQ(boxes.Boxes(), 1);
        BrowserPathList list = {"C:\\kept.exe"};
        // The same counter runs on from the write above, so 2 boxes in all mean that this call
        // added one. The list in memory must keep its entry although saving it failed.
        GetBrowserPathList(list);
        EXPECT_EQ(list, BrowserPathList{"C:\\kept.exe"});
        EXPECT_EQ(boxes.Boxes(), 2) << "one more box for the one value of the save";
        EXPECT_TRUE(ReadStoredList().empty());
        if (!c.untouched.empty()) {
            EXPECT_EQ(ReadBytes(c.untouched), before);
        }
    }
    // Gives the rights back so that the folder and its content can be removed again. The loop
    // above uses only EXPECT, so a failed check does not leave the test before this line.
    fs::permissions(base / "locked", fs::perms::owner_all);
}

} // namespace
