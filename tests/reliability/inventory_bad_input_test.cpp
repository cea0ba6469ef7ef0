// Broken input to the browser inventory: each broken value, key or executable is skipped and
// the rest of the inventory is intact. Values of the wrong type, strings stored without their
// NUL, command lines of 100 KB, 10,000 sub keys and damaged version resources, written into
// the user's hive as a Wine hive holds them, beside one sound per-user Chrome.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hive_check.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"
#include "vandrel_browsers.h"

namespace {

using vandrel::test::Machine;
using vandrel::test::Sandbox;

// Written as the hive file holds it, where each separator is a doubled backslash; the registry
// calls take single ones. It ends in a separator, so a sub key's name can follow directly.
constexpr char kClients[] = "Software\\\\Clients\\\\StartMenuInternet\\\\";
constexpr char kAppPaths[] = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\App Paths\\\\";

// The product name, version and machine given here are what expect_chrome_intact compares with, so
// the two must change together.
std::string chrome_exe() {
    return vandrel::test::MakeExe(vandrel::test::ProductVersionInfo(vandrel::test::ChromiumStyleProduct("Google LLC", "Google Chrome",
                                                                                      "chrome.exe", "131.0.6778.86")),
                                  Machine::x64);
}

// Kept apart from brave_exe because the damaged resource test needs the same resource inside an
// image whose offsets it can use.
std::string brave_resource() {
    return vandrel::test::BuildVersionResource(
        vandrel::test::ProductVersionInfo(vandrel::test::ChromiumStyleProduct("Brave Software, Inc.", "Brave Browser", "brave.exe", "131.0.6778.86")));
}

// The executable is sound and identifies itself, so where a test expects no Brave record, the
// registry value must be the reason.
std::string brave_exe() {
    vandrel::test::PeOptions options;
    options.pe32_plus = true;
    options.resource = brave_resource();
    return vandrel::test::BuildPe(options, Machine::x64).bytes;
}

// Text as a quoted hive string: backslashes and quotes escaped.
std::string hive_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // The text C:\a "b" becomes "C:\\a \"b\"" with the outer quotes added around it.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Gives the tag, a colon and two-digit bytes parted by commas, on one line without continuations:
// two zero bytes tagged hex(1) become hex(1):00,00. The tag selects the registry type, whatever
// the bytes hold.
std::string hive_hex(const char* tag, const std::string& bytes) {
    std::string out = std::string(tag) + ":";
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, a byte such as 0xe9 would be sign-extended where char is signed, print
        // as ffffffe9 and be cut to fff by the buffer.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
        out += (i == 0 ? "" : ",") + std::string(pair);
    }
    return out;
}

// Little-endian UTF-16 for ASCII input, without a terminator: callers append two zero bytes where
// the stored string is to have its NUL.
std::string utf16(const std::string& ascii) {
    std::string out;
    // The braces make a string of two characters; with parentheses the character would be taken as
    // a count of NULs.
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The leading newline leaves the blank line that parts sections, provided the text before ends its
// last line. The value lines must therefore bring their own final newline.
std::string section(const std::string& escaped_key, const std::string& value_lines) {
    return "\n[" + escaped_key + "] 1797944422\n#time=1dd92146761d87e\n" + value_lines;
}

// A sandbox with a sound per-user Chrome; its user hive holds Chrome's StartMenuInternet
// command, then what a test adds.
class Fixture {
public:
    Fixture() : chrome_(box_.WriteFile("Good/Application/chrome.exe", chrome_exe())) {}

    const Sandbox& Box() const { return box_; }
    const std::string& Chrome() const { return chrome_; }

    // Writes the hive; true when the library's registry calls read Chrome's command back from it.
    bool WriteUserHive(const std::string& body) const {
        // The path is quoted twice: the inner quotes belong to the command itself and hive_string
        // escapes them, while the outer ones delimit the hive value. The body must be made of
        // whole sections, as it follows Chrome's directly.
        const std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000"
                                 "\n\n#arch=win32\n" +
                                 section(std::string(kClients) + "Good Chrome\\\\shell\\\\open\\\\command",
                                         "@=" + hive_string("\"" + chrome_ + "\"") + "\n") +
                                 body;
        vandrel::reliability::ReplaceBytes(box_.Prefix() / "user.reg", text);
        HKEY key = nullptr;
        // Reading Chrome's command back separates a hive that the library cannot parse from a
        // fault of the inventory: the tests stop at their ASSERT_TRUE before they list anything.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Clients\\StartMenuInternet\\Good Chrome\\shell\\open\\command", 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
            return false;
        }
        char read[1024];
        DWORD size = sizeof read;
        const LONG result = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size);
        RegCloseKey(key);
        // The result is checked first, so the buffer is not read as text after a failed query. A
        // command too long for it also gives false.
        return result == ERROR_SUCCESS && std::string(read) == "\"" + chrome_ + "\"";
    }

private:
    // Must stay declared before chrome_, whose initializer writes a file into this sandbox.
    Sandbox box_;
    std::string chrome_;
};

// Compares the path byte for byte, so it must be spelled as WriteFile returned it. The pointer
// goes into the caller's vector and is valid as long as that is unchanged.
const vandrel::InstalledBrowser* find(const std::vector<vandrel::InstalledBrowser>& records, const std::string& path) {
    for (const auto& record : records) {
        if (record.path == path) return &record;
    }
    return nullptr;
}

// The sound Chrome is listed whole, whatever stands beside it.
void expect_chrome_intact(const std::vector<vandrel::InstalledBrowser>& records, const std::string& chrome,
                          const std::string& what) {
    const vandrel::InstalledBrowser* found = find(records, chrome);
    // A failed ASSERT leaves this helper before found is dereferenced, but the calling test runs
    // on with its own checks.
    ASSERT_NE(found, nullptr) << what << ": the sound Chrome is missing";
    EXPECT_EQ(found->family, "chrome") << what;
    EXPECT_EQ(found->name, "Google Chrome") << what;
    EXPECT_EQ(found->version, "131.0.6778.86") << what;
    EXPECT_EQ(found->arch, "x64") << what;
    // The fixture registers Chrome under StartMenuInternet alone, hence this source.
    EXPECT_EQ(found->found_by.front(), "start-menu") << what;
}

TEST(InventoryBadInput, ValuesOfTheWrongTypeAreSkipped) {
    struct Case {
        const char* what;
        // A function, since the path is known once the case's own sandbox exists.
        std::function<std::string(const std::string& path)> value;  // the data part of the value line
    };
    // Several cases hold the very text that a string value would, so a reader that ignored the
    // type would find Brave. The last has the string type, but its first two bytes are a NUL,
    // which makes the text empty.
    const Case cases[] = {
        {"REG_BINARY holding the UTF-16 text", [](const std::string& path) { return hive_hex("hex", utf16("\"" + path + "\"") + std::string(2, '\0')); }},
        {"REG_DWORD", [](const std::string&) { return std::string("dword:00000001"); }},
        {"REG_NONE holding the text", [](const std::string& path) { return hive_hex("hex(0)", utf16(path) + std::string(2, '\0')); }},
        {"REG_QWORD", [](const std::string&) { return hive_hex("hex(b)", std::string(8, '\1')); }},
        {"REG_SZ whose text ends before the path", [](const std::string& path) { return hive_hex("hex(1)", std::string(2, '\0') + utf16(path) + std::string(2, '\0')); }},
    };
    for (const Case& c : cases) {
        Fixture machine;
        const std::string brave = machine.Box().WriteFile("Typed/Application/brave.exe", brave_exe());
        const std::string data = c.value(brave);
        // One broken value is tried in three places: the StartMenuInternet command and App Paths
        // share the data, while RegisteredApplications gets a key path in the same form.
        ASSERT_TRUE(machine.WriteUserHive(section(std::string(kClients) + "Typed Brave\\\\shell\\\\open\\\\command", "@=" + data + "\n") +
                              section(std::string(kAppPaths) + "brave.exe", "@=" + data + "\n") +
                              section("Software\\\\RegisteredApplications", "\"Typed Brave\"=" + c.value(std::string(kClients) + "Typed Brave\\\\Capabilities") + "\n")));
        const auto records = vandrel::ListInstalledBrowsers();
        expect_chrome_intact(records, machine.Chrome(), c.what);
        EXPECT_EQ(find(records, brave), nullptr) << c.what << ": a value of the wrong type named it";
        // Also catches a record made from a broken value under some other path.
        EXPECT_EQ(records.size(), 1u) << c.what;
    }
}

TEST(InventoryBadInput, AStringStoredWithoutItsNulIsReadAsItsWholeText) {
    Fixture machine;
    const std::string brave = machine.Box().WriteFile("Unterminated/Application/brave.exe", brave_exe());
    // The bytes end with the closing quote: utf16 adds no NUL and none is appended here.
    ASSERT_TRUE(machine.WriteUserHive(section(std::string(kClients) + "Brave\\\\shell\\\\open\\\\command",
                                  "@=" + hive_hex("hex(1)", utf16("\"" + brave + "\"")) + "\n")));
    const auto records = vandrel::ListInstalledBrowsers();
    expect_chrome_intact(records, machine.Chrome(), "unterminated string beside it");
    const vandrel::InstalledBrowser* found = find(records, brave);
    ASSERT_NE(found, nullptr) << "a string without its NUL still names the file";
    EXPECT_EQ(found->family, "brave");
    EXPECT_EQ(records.size(), 2u);
}

TEST(InventoryBadInput, CommandLinesOf100KBAreSkippedOrReadForTheirPath) {
    Fixture machine;
    const std::string brave = machine.Box().WriteFile("Long/Application/brave.exe", brave_exe());
    // The opening quote is never closed, so no end of the path is marked.
    const std::string garbage = "\"" + std::string(100000, 'x');
    // An unquoted path of 50,000 nested folders: 3 + 100,000 + 11 = 100,014 characters. No such
    // file is written.
    const std::string deep = "C:\\" + [] {
        std::string folders;
        for (int i = 0; i < 50000; ++i) folders += "a\\";
        return folders;
    }() + "browser.exe";
    // The closing quote after the path ends it, and the 100,000 characters that follow are
    // arguments.
    const std::string arguments = "\"" + brave + "\" --single-argument " + std::string(100000, 'y');
    ASSERT_TRUE(machine.WriteUserHive(section(std::string(kClients) + "Garbage\\\\shell\\\\open\\\\command", "@=" + hive_string(garbage) + "\n") +
                          section(std::string(kClients) + "Deep\\\\shell\\\\open\\\\command", "@=" + hive_string(deep) + "\n") +
                          section(std::string(kClients) + "Brave\\\\shell\\\\open\\\\command", "@=" + hive_string(arguments) + "\n")));
    const auto records = vandrel::ListInstalledBrowsers();
    expect_chrome_intact(records, machine.Chrome(), "100 KB command lines beside it");
    ASSERT_NE(find(records, brave), nullptr) << "a sound path before 100 KB of arguments";
    EXPECT_EQ(records.size(), 2u);
}

TEST(InventoryBadInput, TenThousandSubKeysAreWalkedAndTheOneBrowserAmongThemFound) {
    Fixture machine;
    std::string body;
    for (int i = 0; i < 10000; ++i) {
        // Starting at 100000 keeps the numbers six digits wide. The names run from Gone 100000 to
        // Gone 109999 and sort before Good Chrome, so a walk in name order passes them all to
        // reach it.
        const std::string name = std::string(kClients) + "Gone " + std::to_string(100000 + i);
        body += section(name + "\\\\shell\\\\open\\\\command",
                        "@=" + hive_string("\"C:\\Nowhere\\" + std::to_string(i) + "\\browser.exe\"") + "\n");
    }
    ASSERT_TRUE(machine.WriteUserHive(body));
    const auto records = vandrel::ListInstalledBrowsers();
    expect_chrome_intact(records, machine.Chrome(), "10,000 sub keys beside it");
    EXPECT_EQ(records.size(), 1u);
}

TEST(InventoryBadInput, ExecutablesWithDamagedResourcesAreSkipped) {
    // Built once; each damaging case changes its own copy of the bytes at offsets the builder
    // reported.
    const vandrel::test::PeImage sound = [] {
        vandrel::test::PeOptions options;
        options.pe32_plus = true;
        options.resource = brave_resource();
        return vandrel::test::BuildPe(options, Machine::x64);
    }();
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
    };
    const Case cases[] = {
        {"cut inside the resource", [&] { return sound.bytes.substr(0, sound.resource_data_offset + 40); }},
        {"data entry beyond the file", [&] {
             std::string b = sound.bytes;
             // Points the data about 2 GB into the image, far past its end.
             vandrel::test::PutLe32(b, sound.data_entry_offset, 0x7fff0000);
             return b;
         }},
        {"root block of length 0", [&] {
             std::string b = sound.bytes;
             // A version block starts with its 16-bit length, so a parser that steps by that
             // length would not move on from zero.
             vandrel::test::PutLe16(b, sound.resource_data_offset, 0);
             return b;
         }},
        {"resource of another type", [&] {
             std::string b = sound.bytes;
             // The directory's header takes 16 bytes and its first entry starts with the type id.
             // The version data stays whole but is no longer filed as a version resource.
             vandrel::test::PutLe32(b, sound.type_directory_offset + 16, 3);  // RT_ICON
             return b;
         }},
        {"no PE at all", [] { return std::string("MZ not really an executable"); }},
        {"empty file", [] { return std::string(); }},
    };
    for (const Case& c : cases) {
        Fixture machine;
        // The file keeps the name brave.exe in each case, so a record here would mean that the
        // name alone was enough.
        const std::string brave = machine.Box().WriteFile("Damaged/Application/brave.exe", c.bytes());
        // Named in App Paths, which lists only what identifies itself as a browser.
        ASSERT_TRUE(machine.WriteUserHive(section(std::string(kAppPaths) + "brave.exe", "@=" + hive_string(brave) + "\n")));
        const auto records = vandrel::ListInstalledBrowsers();
        expect_chrome_intact(records, machine.Chrome(), c.what);
        EXPECT_EQ(find(records, brave), nullptr) << c.what;
        EXPECT_EQ(records.size(), 1u) << c.what;
    }
}

} // namespace
