// GetBrowserVersion: classification by version resource, the file-name rule, and what the out-parameter receives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "identify/browser_version.h"
#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace {

using vandrel::test::BrowserVersionInfo;
using vandrel::test::BuildPe;
using vandrel::test::MakeBrowserExe;
using vandrel::test::MakeExe;
using vandrel::test::MakeExeWithoutVersion;
using vandrel::test::PeOptions;
using vandrel::test::Sandbox;
using vandrel::test::StringTable;
using vandrel::test::Translation;
using vandrel::test::VersionInfo;

// Checks GetBrowserVersion by writing made-up executables and other files into a sandbox, passing
// their paths through classify and comparing both the result and the out-parameter. The
// out-parameter starts as kSentinel, so finding that value afterwards shows that nothing was
// stored; a start value of 0 could not show it, because 0 is itself an expected output. One table
// drives the version-resource cases and another the file-name cases. Other tests change single
// pieces of a good VersionInfo, or fill PeOptions directly, to see which piece decides. Null and
// empty paths need no file and are passed to the function directly.
constexpr std::uint32_t kSentinel = 0xdeadbeef;

// Both outputs of one call, so that a test can check them side by side.
struct Outcome {
    BROWSER result;
    std::uint32_t minor;  // kSentinel when the out-parameter must stay untouched
};

// Runs the call with a sentinel out-parameter and with a null one; both must give the same result.
Outcome classify(const std::string& path) {
    std::uint32_t minor = kSentinel;
    const BROWSER result = GetBrowserVersion(path.c_str(), &minor);
    // An EXPECT, not an ASSERT: a fatal assertion returns without a value and cannot stand in a
    // function that returns an Outcome.
    EXPECT_EQ(GetBrowserVersion(path.c_str(), nullptr), result) << path;
    return Outcome{result, minor};
}

// One product version under one company name, with the outputs it must give. minor_out has 32 bits
// where minor has 16, so kSentinel can never be mistaken for a real minor version, whose largest
// value is 65535.
struct VersionCase {
    const char* company;
    std::uint16_t major;
    std::uint16_t minor;
    BROWSER expected;
    std::uint32_t minor_out;
};

const char* const kNetscape = "Netscape Communications Corporation";
const char* const kMicrosoft = "Microsoft Corporation";

// The rows sit on both sides of each limit. Netscape 4.x changes between minor 49 and 50;
// Microsoft 4.x is old up to 69, has a result of its own at exactly 70, and is new from 71. Only
// the rows that end in a Microsoft 4.x result expect the minor version in the out-parameter; all
// the others expect it untouched.
const VersionCase kVersionCases[] = {
    {kNetscape, 0, 0, BROWSER_UNKNOWN, kSentinel},
    {kNetscape, 1, 22, BROWSER_UNKNOWN, kSentinel},
    {kNetscape, 2, 0, BROWSER_NS_2, kSentinel},
    {kNetscape, 3, 4, BROWSER_NS_3, kSentinel},
    {kNetscape, 4, 0, BROWSER_NS_4_0, kSentinel},
    {kNetscape, 4, 8, BROWSER_NS_4_0, kSentinel},
    {kNetscape, 4, 49, BROWSER_NS_4_0, kSentinel},
    {kNetscape, 4, 50, BROWSER_NS_4_5, kSentinel},
    {kNetscape, 4, 79, BROWSER_NS_4_5, kSentinel},
    {kNetscape, 4, 70, BROWSER_NS_4_5, kSentinel},
    {kNetscape, 4, 65535, BROWSER_NS_4_5, kSentinel},
    {kNetscape, 5, 0, BROWSER_UNKNOWN, kSentinel},
    {kNetscape, 6, 2, BROWSER_NS_6, kSentinel},
    {kNetscape, 7, 0, BROWSER_NS_7, kSentinel},
    {kNetscape, 8, 0, BROWSER_UNKNOWN, kSentinel},
    {kNetscape, 65535, 0, BROWSER_UNKNOWN, kSentinel},
    {kMicrosoft, 0, 0, BROWSER_UNKNOWN, kSentinel},
    {kMicrosoft, 3, 2, BROWSER_UNKNOWN, kSentinel},
    {kMicrosoft, 4, 0, BROWSER_MS_4_OLD, 0},
    {kMicrosoft, 4, 40, BROWSER_MS_4_OLD, 40},
    {kMicrosoft, 4, 69, BROWSER_MS_4_OLD, 69},
    {kMicrosoft, 4, 70, BROWSER_MS_4_70, 70},
    {kMicrosoft, 4, 71, BROWSER_MS_4_NEW, 71},
    {kMicrosoft, 4, 72, BROWSER_MS_4_NEW, 72},
    {kMicrosoft, 4, 65535, BROWSER_MS_4_NEW, 65535},
    {kMicrosoft, 5, 50, BROWSER_MS_5, kSentinel},
    {kMicrosoft, 6, 0, BROWSER_MS_6, kSentinel},
    {kMicrosoft, 7, 0, BROWSER_MS_7, kSentinel},
    {kMicrosoft, 8, 0, BROWSER_UNKNOWN, kSentinel},
    // Capitals, the word anywhere, both words (Netscape wins), other makers, near misses.
    {"NETSCAPE", 4, 79, BROWSER_NS_4_5, kSentinel},
    {"MICROSOFT CORP.", 4, 70, BROWSER_MS_4_70, 70},
    {"Made by the Microsoft people", 6, 0, BROWSER_MS_6, kSentinel},
    {"xNetScapex", 3, 0, BROWSER_NS_3, kSentinel},
    {"Microsoft and Netscape", 4, 72, BROWSER_NS_4_5, kSentinel},
    {"Netscape for Microsoft", 5, 0, BROWSER_UNKNOWN, kSentinel},
    {"Micro\xc2\xae Netscape\xe2\x84\xa2", 7, 0, BROWSER_NS_7, kSentinel},
    {"Microsoft\xc2\xae Corporation", 6, 0, BROWSER_MS_6, kSentinel},
    {"Opera Software", 4, 72, BROWSER_UNKNOWN, kSentinel},
    {"Net scape", 4, 72, BROWSER_UNKNOWN, kSentinel},
    {"Micro soft", 4, 72, BROWSER_UNKNOWN, kSentinel},
    {"", 4, 72, BROWSER_UNKNOWN, kSentinel},
};

TEST(GetBrowserVersionTest, ClassifiesByCompanyAndProductVersion) {
    Sandbox box;
    int index = 0;
    for (const VersionCase& c : kVersionCases) {
        // The running index gives each case its own folder, so no path is used twice. The name
        // app.exe contains neither browser name of the file-name rule, so a known result here must
        // come from the resource.
        const std::string path =
            box.WriteFile("case" + std::to_string(index++) + "/app.exe", MakeBrowserExe(c.company, c.major, c.minor));
        const Outcome got = classify(path);
        EXPECT_EQ(got.result, c.expected) << c.company << " " << c.major << "." << c.minor;
        EXPECT_EQ(got.minor, c.minor_out) << c.company << " " << c.major << "." << c.minor;
    }
}

TEST(GetBrowserVersionTest, OnlyTheProductVersionCounts) {
    Sandbox box;
    VersionInfo info = BrowserVersionInfo(kMicrosoft, 4, 72);
    // The two versions disagree on purpose: judged by this one the file would be BROWSER_MS_6 with
    // the out-parameter untouched, while the product version 4.72 gives BROWSER_MS_4_NEW and 72.
    info.file_version = {6, 0, 0, 0};
    info.product_version = {4, 72, 3110, 8};
    Outcome got = classify(box.WriteFile("product-4.72.exe", MakeExe(info)));
    EXPECT_EQ(got.result, BROWSER_MS_4_NEW);
    EXPECT_EQ(got.minor, 72u);

    info.file_version = {4, 72, 0, 0};
    // The versions now disagree the other way round. The last two numbers are 4 and 70, so code
    // that took the lower half of the product version would answer BROWSER_MS_4_70 instead of
    // BROWSER_MS_6.
    info.product_version = {6, 0, 4, 70};
    got = classify(box.WriteFile("product-6.0.exe", MakeExe(info)));
    EXPECT_EQ(got.result, BROWSER_MS_6);
    EXPECT_EQ(got.minor, kSentinel);
}

TEST(GetBrowserVersionTest, Pe32PlusFilesAreReadToo) {
    Sandbox box;
    // The name wide.exe matches nothing in the file-name rule, so BROWSER_NS_6 shows that the
    // resource itself was found and read.
    const Outcome got = classify(box.WriteFile("wide.exe", MakeExe(BrowserVersionInfo(kNetscape, 6, 1), true)));
    EXPECT_EQ(got.result, BROWSER_NS_6);
    EXPECT_EQ(got.minor, kSentinel);
}

// Version resources whose pieces are missing or sit elsewhere: every case gives 0, out-parameter untouched.
TEST(GetBrowserVersionTest, MissingPiecesGiveUnknown) {
    struct Case {
        const char* name;
        VersionInfo info;
    };
    std::vector<Case> cases;
    // Complete, this resource would give BROWSER_MS_4_NEW and 72. A case whose missing piece was
    // overlooked would therefore fail both checks below.
    const VersionInfo good = BrowserVersionInfo(kMicrosoft, 4, 72);
    {
        // Only the first translation counts, even when a later one has a company name.
        VersionInfo info = good;
        // The string table copied from good stands under 0x0409 and 0x04b0, which is the second
        // pair here. The first pair names a block that does not exist, and the search must end
        // there.
        info.translations = {Translation{0x0407, 0x04e4}, Translation{0x0409, 0x04b0}};
        cases.push_back({"later translation only", info});
    }
    {
        // The first pair's code page picks the block, not only its language.
        VersionInfo info = good;
        info.translations = {Translation{0x0409, 0x04e4}};
        cases.push_back({"other code page", info});
    }
    {
        VersionInfo info = good;
        // Both strings contain the word Microsoft, so a search through all strings would recognise
        // the maker; only CompanyName may count.
        info.string_tables[0].strings = {{"ProductName", "Microsoft Internet Explorer"},
                                         {"LegalCopyright", "Microsoft Corporation"}};
        cases.push_back({"no company name", info});
    }
    {
        VersionInfo info = good;
        // The translation pair stays and now points at nothing.
        info.string_tables.clear();
        cases.push_back({"no string tables", info});
    }
    {
        VersionInfo info = good;
        // The company name is still in its string table, but no translation pair says which table
        // to open, and no default pair may be tried instead.
        info.has_var_file_info = false;
        cases.push_back({"no translation table", info});
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Sandbox box;
        // The file is named by index because the case names contain spaces; they serve only as
        // failure messages.
        const Outcome got = classify(box.WriteFile("missing" + std::to_string(i) + ".exe", MakeExe(cases[i].info)));
        EXPECT_EQ(got.result, BROWSER_UNKNOWN) << cases[i].name;
        EXPECT_EQ(got.minor, kSentinel) << cases[i].name;
    }
}

TEST(GetBrowserVersionTest, FirstTranslationDecidesWhenLaterOnesDiffer) {
    Sandbox box;
    VersionInfo info = BrowserVersionInfo(kMicrosoft, 4, 70);
    info.translations = {Translation{0x0409, 0x04b0}, Translation{0x0407, 0x04e4}};
    // Both tables share the product version 4.70, so only the company differs. Reading this second
    // table would give BROWSER_NS_4_5, as 70 is not below 50, and would leave the out-parameter at
    // kSentinel.
    info.string_tables.push_back(StringTable{Translation{0x0407, 0x04e4}, {{"CompanyName", kNetscape}}, ""});
    const Outcome got = classify(box.WriteFile("two.exe", MakeExe(info)));
    EXPECT_EQ(got.result, BROWSER_MS_4_70);
    EXPECT_EQ(got.minor, 70u);
}

TEST(GetBrowserVersionTest, BlockNamesMatchWithoutRegardToCase) {
    Sandbox box;
    VersionInfo info = BrowserVersionInfo(kNetscape, 4, 5);
    // Both levels of the lookup are covered: the table's name has a capital B in its hexadecimal
    // digits, and the string's name below is all capitals.
    info.string_tables[0].name_override = "040904B0";
    info.string_tables[0].strings = {{"COMPANYNAME", kNetscape}};
    // The minor version is 5, not 50, so 4.5 written this way falls below the limit and gives
    // BROWSER_NS_4_0.
    EXPECT_EQ(classify(box.WriteFile("upper.exe", MakeExe(info))).result, BROWSER_NS_4_0);
}

// A file with a usable version resource is never judged by its name.
TEST(GetBrowserVersionTest, VersionResourceOverridesTheFileName) {
    Sandbox box;
    // By name alone this file would be BROWSER_NS_6 with 0 stored. The unknown maker must still
    // win, so an unknown result from a readable resource does not fall back to the name.
    Outcome got = classify(box.WriteFile("a/netscp6.exe", MakeBrowserExe("Opera Software", 6, 0)));
    EXPECT_EQ(got.result, BROWSER_UNKNOWN);
    EXPECT_EQ(got.minor, kSentinel);
    // The name would give BROWSER_NS_7 here, so the result also tells which of the two sources was
    // used.
    got = classify(box.WriteFile("b/Netscp.exe", MakeBrowserExe(kMicrosoft, 6, 0)));
    EXPECT_EQ(got.result, BROWSER_MS_6);
    EXPECT_EQ(got.minor, kSentinel);
}

struct NameCase {
    const char* relative;  // file written, relative to the sandbox; nullptr: nothing written
    const char* queried;   // path passed, relative to the sandbox
    BROWSER expected;
    std::uint32_t minor_out;
};

// The rows pin down a search of the whole path with exact case: a folder name counts, and so does
// a match inside a longer name. A path holding both names gives BROWSER_NS_6. A match stores 0,
// while no match leaves the out-parameter alone. Each written file has its own folder, since
// Netscp.exe and netscp.exe would be the same file in one Windows folder.
const NameCase kNameCases[] = {
    {"n1/netscp6.exe", "n1/netscp6.exe", BROWSER_NS_6, 0},
    {"n2/Netscp.exe", "n2/Netscp.exe", BROWSER_NS_7, 0},
    {"n3/netscp.exe", "n3/netscp.exe", BROWSER_UNKNOWN, kSentinel},
    {"n4/NETSCP6.EXE", "n4/NETSCP6.EXE", BROWSER_UNKNOWN, kSentinel},
    {"n5/NETSCP.EXE", "n5/NETSCP.EXE", BROWSER_UNKNOWN, kSentinel},
    {"n6/netscp6.exe/browser.exe", "n6/netscp6.exe/browser.exe", BROWSER_NS_6, 0},
    {"n7/Netscp.exe/browser.exe", "n7/Netscp.exe/browser.exe", BROWSER_NS_7, 0},
    {"n8/netscp6.exe/Netscp.exe", "n8/netscp6.exe/Netscp.exe", BROWSER_NS_6, 0},
    {"n9/old-Netscp.exe.bak", "n9/old-Netscp.exe.bak", BROWSER_NS_7, 0},
    {"n10/browser.exe", "n10/browser.exe", BROWSER_UNKNOWN, kSentinel},
    // A file that cannot be read is judged by its name as well.
    {nullptr, "missing/netscp6.exe", BROWSER_NS_6, 0},
    {nullptr, "missing/Netscp.exe", BROWSER_NS_7, 0},
    {nullptr, "missing/browser.exe", BROWSER_UNKNOWN, kSentinel},
};

TEST(GetBrowserVersionTest, FileNameRuleWithoutVersionResource) {
    Sandbox box;
    for (const NameCase& c : kNameCases) {
        if (c.relative != nullptr) box.WriteFile(c.relative, MakeExeWithoutVersion());
        // The path is built from queried even when nothing was written, which is how the last
        // three rows come to name files that do not exist.
        const Outcome got = classify(box.WinPath(c.queried));
        EXPECT_EQ(got.result, c.expected) << c.queried;
        EXPECT_EQ(got.minor, c.minor_out) << c.queried;
    }
}

// Files that have no version resource for other reasons fall to the name rule too.
TEST(GetBrowserVersionTest, FileNameRuleForFilesWithoutUsableResource) {
    Sandbox box;
    PeOptions icon_only;
    // The file does have a resource, but of another type, so the search for a version resource
    // fails later than in a file with no resources at all.
    icon_only.resource = std::string(64, '\1');
    icon_only.resource_type = 3;  // RT_ICON
    const struct {
        const char* relative;
        std::string bytes;
        BROWSER expected;
    } cases[] = {
        {"text/Netscp.exe", "This is not an executable file.\r\n", BROWSER_NS_7},
        {"empty/netscp6.exe", "", BROWSER_NS_6},
        {"icon/netscp6.exe", BuildPe(icon_only).bytes, BROWSER_NS_6},
    };
    for (const auto& c : cases) {
        const Outcome got = classify(box.WriteFile(c.relative, c.bytes));
        EXPECT_EQ(got.result, c.expected) << c.relative;
        // The 0 replaces kSentinel, which shows that the file-name rule made the decision.
        EXPECT_EQ(got.minor, 0u) << c.relative;
    }
    // A folder named like the browser.
    const Outcome folder = classify(box.MakeDir("dir/netscp6.exe"));
    // A folder cannot be read as an executable, so it is treated like a missing file and its path
    // decides.
    EXPECT_EQ(folder.result, BROWSER_NS_6);
    EXPECT_EQ(folder.minor, 0u);
}

// A version resource in several languages: the loader takes the user's language
// (en-US here) wherever it stands among them, else the first.
TEST(GetBrowserVersionTest, VersionResourceInTheUsersLanguageIsRead) {
    using vandrel::test::BuildVersionResource;
    Sandbox box;
    // Language entries count in ascending order of their numbers, as the PE format sorts them.
    // Where 0x0409 is present it wins although 0x0407 is lower. Without it the lowest number wins:
    // 0x0401 comes before 0x0407 and gives the Microsoft resource, while 0x0410 comes after 0x0407
    // and gives the Netscape one.
    const struct {
        const char* relative;
        std::uint16_t language;  // the language that holds the Microsoft resource
        std::vector<std::uint16_t> others;  // languages that hold the Netscape one
        BROWSER expected;
    } cases[] = {
        {"english-last.exe", 0x0409, {0x0001, 0x0407}, BROWSER_MS_6},
        {"english-first.exe", 0x0409, {0x0407, 0x040c}, BROWSER_MS_6},
        {"no-english.exe", 0x0401, {0x0407}, BROWSER_MS_6},  // the first entry, 0x0401
        {"german-first.exe", 0x0410, {0x0407}, BROWSER_NS_4_5},
    };
    for (const auto& c : cases) {
        PeOptions options;
        options.resource = BuildVersionResource(BrowserVersionInfo(kMicrosoft, 6, 0));
        options.resource_language = c.language;
        for (std::uint16_t other : c.others) {
            // The other languages differ in both maker and version, so the result alone tells
            // which entry was loaded: BROWSER_MS_6 for the main one, BROWSER_NS_4_5 for any of
            // these.
            options.other_languages.emplace_back(other, BuildVersionResource(BrowserVersionInfo(kNetscape, 4, 50)));
        }
        EXPECT_EQ(classify(box.WriteFile(c.relative, BuildPe(options).bytes)).result, c.expected) << c.relative;
    }
}

TEST(GetBrowserVersionTest, NullAndEmptyPathsGiveUnknown) {
    std::uint32_t minor = kSentinel;
    EXPECT_EQ(GetBrowserVersion("", &minor), BROWSER_UNKNOWN);
    EXPECT_EQ(GetBrowserVersion(nullptr, &minor), BROWSER_UNKNOWN);
    // One check serves both calls, because a store by either of them would have replaced the
    // sentinel.
    EXPECT_EQ(minor, kSentinel);
}

} // namespace
