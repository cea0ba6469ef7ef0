// Seed inputs: PE files from the test PE writer, registry files as Wine writes
// them, command lines and format arguments; regression inputs last.
#include "seeds.h"

#include <cstdint>
#include <cstring>

#include "support/pe_writer.h"

namespace vandrel::fuzz {
namespace {

using vandrel::test::BrowserVersionInfo;
using vandrel::test::BuildPe;
using vandrel::test::BuildVersionResource;
using vandrel::test::MakeBrowserExe;
using vandrel::test::PeImage;
using vandrel::test::PeOptions;
using vandrel::test::PutLe16;
using vandrel::test::PutLe32;
using vandrel::test::StringTable;
using vandrel::test::Translation;
using vandrel::test::VersionInfo;

// Copies the value's memory as it stands, so the bytes are in the byte order of the machine that
// writes the corpus. FuzzInput::Take copies them back the same way. T must be trivially copyable.
template <typename T>
std::string raw(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Mode byte of the version target: bit 0 wraps the rest into a sound PE as its
// resource, bit 1 names the file Netscp.exe, bit 2 makes that PE a PE32+.
std::vector<Seed> version_seeds() {
    std::vector<Seed> seeds;
    // The mode byte is built as std::string(1, '\0') because a "\0" literal would convert to an
    // empty string and the first byte of the file would be taken as the mode. Mode 0 hands the
    // rest over as the complete executable.
    seeds.push_back({"ns7-file", std::string(1, '\0') + MakeBrowserExe("Netscape Communications Corporation", 7, 1)});
    seeds.push_back({"ms4-file", std::string(1, '\0') + MakeBrowserExe("Microsoft Corporation", 4, 72)});
    // Mode 2 sets only bit 1, so the target writes these bytes unwrapped as Netscp.exe, the case
    // where the file name decides because there is no version resource.
    seeds.push_back({"no-version-netscp", std::string(1, '\2') + vandrel::test::MakeExeWithoutVersion()});
    seeds.push_back({"empty-file", std::string(1, '\0')});
    VersionInfo two = BrowserVersionInfo("Caf\xc3\xa9 Corp", 6, 0);
    // The pair and its string table must carry the same two numbers, since the block name of a
    // table is made from them. Both are appended; the target builds its CompanyName query from the
    // first pair it gets back.
    two.translations.push_back(Translation{0x0407, 0x04e4});
    two.string_tables.push_back(StringTable{Translation{0x0407, 0x04e4}, {{"CompanyName", "Netscape"}}, ""});
    seeds.push_back({"two-translations-resource", std::string(1, '\1') + BuildVersionResource(two)});
    // Mode 5 is bits 0 and 2 together: wrap the resource, and make the wrapping image a PE32+.
    seeds.push_back({"ms5-resource-pe32plus", std::string(1, '\5') + BuildVersionResource(BrowserVersionInfo("Microsoft", 5, 0))});
    VersionInfo bare = BrowserVersionInfo("Netscape", 4, 79);
    bare.has_fixed_info = false;
    seeds.push_back({"no-fixed-info-resource", std::string(1, '\1') + BuildVersionResource(bare)});

    // Damaged trees that the reader must survive.
    std::string resource = BuildVersionResource(BrowserVersionInfo("Netscape", 3, 0));
    std::string huge = resource;
    // Offset 0 of a version resource is the 16-bit length of the root block, so the block now
    // claims 65535 bytes. Each damaged variant works on its own copy, leaving resource intact for
    // the next.
    PutLe16(huge, 0, 0xffff);
    seeds.push_back({"root-length-ffff", std::string(1, '\1') + huge});
    std::string short_value = resource;
    // Offset 2 is the length of the root block's value, here far more than the fixed version
    // information it describes.
    PutLe16(short_value, 2, 0xffff);
    seeds.push_back({"value-length-ffff", std::string(1, '\1') + short_value});
    // Only the bytes are halved: the root block still states its full length, while the PE that
    // the target wraps around them is well formed.
    seeds.push_back({"truncated-resource", std::string(1, '\1') + resource.substr(0, resource.size() / 2)});

    // A PE whose language directory points back at the type directory.
    PeOptions options;
    options.resource = resource;
    PeImage image = BuildPe(options);
    std::string cyclic = image.bytes;
    // A resource directory has a 16-byte header, then 8-byte entries of an identifier and an
    // offset, so +16 +4 is the offset field of the first entry. The high bit says "subdirectory"
    // and the remaining 31 bits are 0, the start of the resource tree. The damage is in the PE
    // itself, so the seed needs mode 0; mode 1 would wrap it as resource data.
    PutLe32(cyclic, image.language_directory_offset + 16 + 4, 0x80000000u);
    seeds.push_back({"cyclic-directory", std::string(1, '\0') + cyclic});
    std::string past_end = image.bytes;
    // The second field of a resource data entry, at +4, is its size. 0x7fffffff is the largest
    // positive 32-bit signed value, so adding almost any offset to it overflows signed arithmetic.
    PutLe32(past_end, image.data_entry_offset + 4, 0x7fffffffu);
    seeds.push_back({"data-size-past-file", std::string(1, '\0') + past_end});
    return seeds;
}

// Choice byte, then a, b, width, precision (int32 each), a double, then the text.
std::string format_input(std::uint8_t choice, std::int32_t a, std::int32_t b, std::int32_t width,
                         std::int32_t precision, double real, const std::string& text) {
    // The fixed part is 25 bytes: choice at 0, a at 1, b at 5, width at 9, precision at 13, the
    // double at 17, and the text from 25 to the end. Changing the order or a type here shifts
    // every field after it.
    return std::string(1, static_cast<char>(choice)) + raw(a) + raw(b) + raw(width) + raw(precision) + raw(real) +
           text;
}

std::vector<Seed> format_seeds() {
    std::vector<Seed> seeds;
    seeds.push_back({"path-number", format_input(0, 10, 0, 0, 0, 0.0, "")});
    seeds.push_back({"path-min-int", format_input(0, INT32_MIN, 0, 0, 0, 0.0, "")});
    seeds.push_back({"main-1011", format_input(1, 0, 0, 0, 0, 0.0, std::string(1011, 'k'))});
    seeds.push_back({"company-0409-04b0", format_input(2, 0x409, 0x4b0, 0, 0, 0.0, "")});
    // Seen as unsigned hex, -1 is ffffffff and INT32_MIN is 80000000: eight digits each, where the
    // seed above has numbers that fit in four.
    seeds.push_back({"company-full-ints", format_input(3, -1, INT32_MIN, 0, 0, 0.0, "")});
    seeds.push_back({"star-width", format_input(4, 7, 0, 4000, 0, 0.0, "")});
    // To printf, a negative star width means left-justified in its absolute value, here 3000
    // columns, and a string precision of 2 would keep just "ab". The next seed is the opposite
    // case: precision 10 is more than "abc" has, so the width alone sets the length.
    seeds.push_back({"negative-width", format_input(6, 0, 0, -3000, 2, 0.0, "abcdef")});
    seeds.push_back({"width-over-precision", format_input(6, 0, 0, 2000, 10, 0.0, "abc")});
    seeds.push_back({"big-double", format_input(9, 0, 0, 0, 399, 1e308, "")});
    seeds.push_back({"sign-precision", format_input(10, -5, 0, 0, 40, 0.0, "")});
    seeds.push_back({"char-zero", format_input(11, 0, 0, 3, 0, 0.0, "after")});
    seeds.push_back({"ansi-text", format_input(15, 0, 0, 0, 0, 0.0, "Caf\xe9\x81\xa0 \x82\xa0")});
    return seeds;
}

// Registry files as Wine writes them, with every kind of value line; the first
// byte chooses the hive (bit 0: system.reg).
std::vector<Seed> registry_seeds() {
    const std::string user_header =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
        "#arch=win32\n";
    const std::string machine_header =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
    // Backslashes are escaped twice: four in this source are two in the file, which stand for one
    // in the key path or value. The str(2) line is an expandable string holding an unexpanded
    // variable.
    const std::string list =
        "\n[Software\\\\Korvalen\\\\Networking\\\\Browser Settings\\\\Browser Paths] 1797944422\n"
        "#time=1dd92146761d87e\n\"Path0\"=\"C:\\\\Program Files\\\\Netscape\\\\Netscp.exe\"\n"
        "\"Path1\"=str(2):\"%ProgramFiles%\\\\x.exe\"\n\"Path2\"=\"=\"\n";
    // The number in hex(n) or str(n) is the registry type. Some lines disagree with their type on
    // purpose of coverage: "zero" is a string without a single byte, and "short" is a DWORD of two
    // bytes instead of four. "wrapped" has 25 bytes, then a trailing backslash that continues it
    // on the next line with 3 more, 28 in all.
    const std::string values =
        "\n[Software\\\\Probe] 1797944422\n#time=1dd92146761d87e\n#class=\"probe class\"\n"
        "@=\"default value\"\n\"plain\"=\"C:\\\\dir\\\\\\\"quoted\\\"\\\\x\"\n"
        "\"ansi\"=\"\\xe9\\x81\\xa0\"\n\"mixed\"=\"\\x00e9a\"\n\"ctl\"=\"\\t\\n\\r\\1\"\n"
        "\"empty\"=\"\"\n\"zero\"=hex(1):\n\"nul\"=\"ab\\0cd\"\n\"multi\"=str(7):\"one\\0two\\0\"\n"
        "\"dword\"=dword:12345678\n\"bin\"=hex:00,01,ff,7f\n\"short\"=hex(4):01,02\n\"none\"=hex(0):\n"
        "\"wrapped\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\n"
        "  19,1a,1b\n";
    const std::string link =
        "\n[Software\\\\Classes\\\\Wow6432Node] 1797944422\n#time=1dd92146761d87e\n#link\n"
        "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,65,00\n";
    // In the file the name reads a\[b\]c; without the backslash before it, the inner bracket could
    // be taken for the end of the key line.
    const std::string escaped_name = "\n[Software\\\\a\\[b\\]c] 1797944422\n\"v\"=\"w\"\n";
    const std::string uninstall =
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Netscape 4.79] 1797944422\n"
        "\"UninstallString\"=\"C:\\\\WINDOWS\\\\uninst.exe -f\\\"C:\\\\Program Files\\\\Netscape\\\\x.log\\\"\"\n"
        "\n[NetscapeMarkup\\\\shell\\\\open\\\\command] 1797944422\n@=\"\\\"C:\\\\N\\\\Netscp.exe\\\" -h \\\"%1\\\"\"\n";
    std::vector<Seed> seeds;
    seeds.push_back({"user-list", std::string(1, '\0') + user_header + list});
    seeds.push_back({"user-values", std::string(1, '\0') + user_header + values + escaped_name});
    // Mode 1 makes this system.reg, and the target runs DiscoverInstalledBrowsers in that mode
    // alone, so the uninstall and shell command keys belong here.
    seeds.push_back({"machine-link-uninstall", std::string(1, '\1') + machine_header + link + uninstall});
    seeds.push_back({"crlf-comments", std::string(1, '\0') + "WINE REGISTRY Version 2\r\n;; comment\r\n\r\n"
                                                               "[Software\\\\A] 1\r\n\"x\"=\"y\"\r\n"});
    seeds.push_back({"duplicate-key", std::string(1, '\0') + user_header + list + list});
    seeds.push_back({"no-header", std::string(1, '\0') + list});
    seeds.push_back({"empty", std::string(1, '\0')});
    // The header is 97 bytes, which leaves 103 of values: the cut falls inside the string of
    // "plain", after the first backslash of an escaped pair, with no closing quote or newline. A
    // change to the header or the first value lines moves it.
    seeds.push_back({"truncated", std::string(1, '\0') + (user_header + values).substr(0, 200)});
    // Found by fuzzing: a key's time of more hex digits than 64 bits hold.
    seeds.push_back({"regression-long-time", std::string(1, '\0') + user_header + "\n[Software\\\\T] 1\n#time=" +
                                                 std::string(20, 'f') + "\n\"v\"=\"w\"\n"});
    return seeds;
}

// Command lines; '@' stands for the folder of browsers the target makes.
std::vector<Seed> exe_path_seeds() {
    // These seeds have no mode byte; the whole input is the command line. They vary where the path
    // ends: at a closing quote, at a space that may itself belong to a folder name, or nowhere, as
    // in "open-quote". "long" has a 300-character folder name, beyond the 260 of MAX_PATH.
    return {
        {"quoted-args", "\"@\\Program Files\\Netscape\\Netscape 6\\netscp6.exe\" -url \"%1\""},
        {"unquoted-spaces", "@\\Web Browser\\msie6.exe"},
        {"unquoted-then-quote", "@\\Navigator\\Program\\netscape.exe \"%1\""},
        {"inner-spaces", "\"  @\\Web Browser\\msie6.exe  \""},
        {"open-quote", "\"@\\Web Browser\\msie6.exe"},
        {"two-quotes", "\"\""},
        {"space-quote", " \"@\\Web Browser\\msie6.exe\""},
        {"short-lower", "@\\web bro~1\\msie6.exe"},
        {"not-a-browser", "@\\Viewer\\viewer.exe"},
        {"folder", "@\\a b\\c d"},
        {"loop", "@\\a b\\c d\\loop\\c d\\loop\\c d\\loop"},
        {"long", "\"@\\" + std::string(300, 'x') + "\\y.exe\""},
        {"slashes", "@/Web Browser/msie6.exe"},
        {"empty", ""},
    };
}

// Mode byte of the identity target: bit 0 wraps the rest into a sound PE as its resource,
// bits 1-2 its machine type; then the command's arguments and a NUL.
std::vector<Seed> identity_seeds() {
    // Returns only the version resource, not a PE, so its results need a mode byte with bit 0 set.
    // The language replaces the one the fixture chose; 0x04b0 is code page 1200, UTF-16.
    const auto product = [](const char* company, const char* name, const char* version, std::uint16_t language) {
        vandrel::test::ProductStrings strings = vandrel::test::ChromiumStyleProduct(company, name, "browser.exe", version);
        strings.translation = Translation{language, 0x04b0};
        return BuildVersionResource(vandrel::test::ProductVersionInfo(strings));
    };
    const std::string chrome = product("Google LLC", "Google Chrome", "131.0.6778.86", 0x0409);
    const std::string firefox = product("Mozilla Corporation", "Firefox Nightly", "135.0a1", 0x0000);
    const std::string opera = product("Opera Software", "Opera beta Internet Browser", "115.0.5322.0", 0x0409);
    const std::string unknown = product("Example Browsers Ltd.", "Example \xe2\x98\x83 Browser", "1.2", 0x0419);
    std::string truncated = chrome.substr(0, chrome.size() / 2);
    std::string overlong = chrome;
    PutLe16(overlong, 0, 0xfff0);  // the root block claims more than there is
    // Ends the arguments even where there are none. Without it, the first bytes of the resource
    // would be read as part of the arguments.
    const std::string no_args(1, '\0');
    // With bit 0 set, the machine type is the mode shifted right by one: mode 1 gives 0 (x86), 3
    // gives 1 (x64), 5 gives 2 (arm64), and 7 gives 3, the one value left. Mode 0 passes a
    // complete file, sound or not.
    return {
        {"chrome-x64", std::string(1, '\3') + " --single-argument %1" + no_args + chrome},
        {"firefox-neutral-x86", std::string(1, '\1') + " -osint -url \"%1\"" + no_args + firefox},
        {"opera-arm64", std::string(1, '\5') + no_args + opera},
        {"unknown-product", std::string(1, '\7') + no_args + unknown},
        {"truncated-resource", std::string(1, '\3') + no_args + truncated},
        {"overlong-resource", std::string(1, '\3') + no_args + overlong},
        {"whole-file", std::string(1, '\0') + ",0" + no_args + vandrel::test::MakeExe(vandrel::test::ProductVersionInfo({}), vandrel::test::Machine::x64)},
        {"not-pe", std::string(1, '\0') + no_args + "MZ not really"},
        {"empty", ""},
    };
}

} // namespace

// make_fuzz_corpus uses these names both as folder names and as arguments to SeedsFor, so a new
// target needs an entry here and a branch there; with the entry alone its folder stays empty, and
// a replay of just that folder fails.
const std::vector<std::string>& FuzzTargets() {
    static const std::vector<std::string> targets = {"version_resource", "format", "registry_file", "exe_path",
                                                     "browser_identity"};
    return targets;
}

// Builds the seeds anew on each call and hands them over by value, so the caller may keep or
// change them.
std::vector<Seed> SeedsFor(const std::string& target) {
    if (target == "version_resource") return version_seeds();
    if (target == "format") return format_seeds();
    if (target == "registry_file") return registry_seeds();
    if (target == "exe_path") return exe_path_seeds();
    if (target == "browser_identity") return identity_seeds();
    return {};
}

} // namespace vandrel::fuzz
