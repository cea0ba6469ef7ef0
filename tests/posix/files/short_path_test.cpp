// The POSIX path layer: GetShortPathNameA, _access and the resolution of names in any case and by 8.3 name.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/files/folder_cache.h"
#include "platform/posix/last_error.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/files/short_name.h"
#include "platform/posix/syscalls.h"
#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using vandrel::posix::clear_folder_listings;
using vandrel::posix::default_syscalls;
using vandrel::posix::last_error;
using vandrel::posix::resolve_path;
using vandrel::posix::set_last_error;
using vandrel::posix::syscalls;
using vandrel::test::Sandbox;
namespace fs = std::filesystem;

// The outcome of one GetShortPathNameA call. The text stays empty when the call fails or the
// buffer is too small, so tests can compare it without looking at the count first.
struct Short {
    DWORD count = 0;
    DWORD error = 0;
    std::string text;
};

Short short_of(const std::string& path) {
    Short result;
    char buffer[MAX_PATH];
    // Presetting the last error to a value no test expects exposes a failing call that sets none;
    // a leftover from an earlier call could otherwise pass for the right one.
    set_last_error(0xdeadbeef);
    result.count = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    result.error = last_error();
    if (result.count > 0 && result.count < MAX_PATH) result.text.assign(buffer, result.count);
    return result;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// UTF-8 (ASCII included) as UTF-16.
std::u16string wide_of(const std::string& utf8) { return *vandrel::posix::utf8_to_utf16(utf8); }

// Tells whether an ANSI Windows path leads to the given host file. Comparing with fs::equivalent
// looks at the file itself and not at the spelling, so a path through a symbolic link counts as
// the same file. A path that does not resolve gives false.
bool same_file(const std::string& win_path, const fs::path& host) {
    const auto resolved = vandrel::posix::resolve_ansi_path(win_path);
    return resolved && fs::equivalent(resolved->host, host);
}

// Counts the calls the layer makes while a test runs, and restores the table.
class CallCounter {
public:
    CallCounter() {
        stats = 0;
        readdirs = 0;
        syscalls().stat = [](const char* path, struct stat* info) {
            ++stats;
            return default_syscalls().stat(path, info);
        };
        syscalls().lstat = [](const char* path, struct stat* info) {
            ++stats;
            return default_syscalls().lstat(path, info);
        };
        syscalls().getdents64 = [](int fd, void* buffer, size_t size) {
            ++readdirs;
            return default_syscalls().getdents64(fd, buffer, size);
        };
    }
    ~CallCounter() { syscalls() = default_syscalls(); }
    static inline std::atomic<int> stats{0};
    static inline std::atomic<int> readdirs{0};
};

class ShortPathTest : public ::testing::Test {
protected:
    Sandbox sandbox;
};

TEST_F(ShortPathTest, CountsAndBufferAsTheCallerReliesOn) {
    const std::string path = sandbox.WriteFile("a.exe", "x");
    const Short full = short_of(path);
    ASSERT_GT(full.count, 0u);
    const DWORD length = full.count;

    // The eight extra bytes make a write past the stated size visible.
    std::vector<char> buffer(length + 8, '#');
    // Exactly room for the text and its NUL.
    EXPECT_EQ(GetShortPathNameA(path.c_str(), buffer.data(), length + 1), length);
    EXPECT_EQ(std::string(buffer.data()), full.text);
    // The NUL belongs at index length, so the next byte must still hold the fill.
    EXPECT_EQ(buffer[length + 1], '#');
    // One byte short: the size needed with the NUL, the buffer untouched.
    std::fill(buffer.begin(), buffer.end(), '#');
    // The two return values differ by the NUL. For a short path of 20 characters, a size of 21
    // returns 20, while a size of 20 returns 21 and writes nothing.
    EXPECT_EQ(GetShortPathNameA(path.c_str(), buffer.data(), length), length + 1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(GetShortPathNameA(path.c_str(), nullptr, 0), length + 1);
}

TEST_F(ShortPathTest, FailuresGiveZeroAndTheirError) {
    sandbox.WriteFile("Web/run.exe", "x");
    struct Case {
        std::string path;
        DWORD error;
    };
    // The order of the checks shows in the errors: an empty or blank path is a bad path name, a
    // single name of 300 characters is too long, and the rest are simply not found. Quotes and
    // wildcards are not interpreted but taken as part of the name.
    const std::vector<Case> cases = {
        {"", ERROR_BAD_PATHNAME},
        {"   ", ERROR_BAD_PATHNAME},
        {sandbox.WinPath("missing.exe"), ERROR_FILE_NOT_FOUND},
        {sandbox.WinPath("Web\\run.exe\\"), ERROR_FILE_NOT_FOUND},  // a file with a trailing separator
        {"\"" + sandbox.WinPath("Web\\run.exe"), ERROR_FILE_NOT_FOUND},
        {sandbox.WinPath("Web\\run.exe\""), ERROR_FILE_NOT_FOUND},
        {sandbox.WinPath("Web\\r?n.exe"), ERROR_FILE_NOT_FOUND},
        {"Web\\run.exe", ERROR_FILE_NOT_FOUND},                     // relative
        {".", ERROR_FILE_NOT_FOUND},
        {"..", ERROR_FILE_NOT_FOUND},
        {"C:Web", ERROR_FILE_NOT_FOUND},
        {"D:\\", ERROR_FILE_NOT_FOUND},                             // no such drive in the prefix
        {sandbox.WinPath(std::string(300, 'a')), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        const Short result = short_of(c.path);
        EXPECT_EQ(result.count, 0u) << c.path;
        EXPECT_EQ(result.error, c.error) << c.path;
    }
    // Cleared so that the error of the last case cannot stand in for the one expected next.
    set_last_error(0);
    EXPECT_EQ(GetShortPathNameA(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(last_error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ShortPathTest, ShortNamesStayAsOnDiskOthersAreGenerated) {
    sandbox.WriteFile("Program Files/Web/Run.exe", "x");
    sandbox.WriteFile("notepad.exe", "x");
    // The sandbox folder may itself get a generated name, so expected paths are built on its short
    // form, which keeps the trailing separator.
    const std::string root = short_of(sandbox.WinPath()).text;
    EXPECT_EQ(short_of(sandbox.WinPath("notepad.exe")).text, root + "notepad.exe");
    const std::string web = short_of(sandbox.WinPath("Program Files\\Web\\Run.exe")).text;
    // Cuts out the first component after the root. With a root of "C:\box\", 7 characters, and a
    // path of "C:\box\PROGRA~1\Web\Run.exe", the next separator is at 15 and the 8 characters from
    // 7 on are "PROGRA~1".
    const std::string folder = web.substr(root.size(), web.find('\\', root.size()) - root.size());
    // Web and Run.exe already fit the 8.3 form, so they keep their spelling, lower-case letters
    // included.
    EXPECT_EQ(web, root + folder + "\\Web\\Run.exe");
    EXPECT_TRUE(vandrel::posix::is_valid_short_name(std::u16string(folder.begin(), folder.end()))) << folder;
    for (char c : folder) EXPECT_FALSE(c >= 'a' && c <= 'z') << folder;
    // The drive letter as given; a folder keeps its trailing separator.
    EXPECT_EQ(short_of("c:\\").text, "c:\\");
    EXPECT_EQ(short_of(sandbox.WinPath("Program Files\\")).text, root + folder + "\\");
    // Trailing spaces are dropped before the lookup, so the result is the same as without them.
    EXPECT_EQ(short_of(sandbox.WinPath("Program Files\\Web\\Run.exe   ")).text, web);
}

TEST_F(ShortPathTest, GeneratedNamesAreUniqueStableAndNameTheirFileAgain) {
    const std::vector<std::string> special = {"Program Files", "Program Data", "Program files (x86)", "Progr am",
                                              "PROGRA~1", "progra~2.exe", "a.b.c.exe", ".profile", "name.longext",
                                              "x+y=z[1].exe", "   .exe", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.exe",
                                              "\xce\xa9mega.exe", "\xe4\xb8\xad\xe6\x96\x87.txt"};
    // In a small folder, searched name by name, and in a large one, indexed.
    std::vector<std::string> large = special;
    for (int i = 0; i < 300; ++i) large.push_back("Program Files " + std::to_string(i));
    const std::vector<std::pair<std::string, std::vector<std::string>>> folders = {{"small\\", special},
                                                                                  {"", large}};
    for (const auto& [folder, names] : folders) {
        const std::string host_folder = folder.empty() ? std::string() : folder.substr(0, folder.size() - 1) + "/";
        for (const std::string& name : names) sandbox.WriteFile(host_folder + name, "x");
    }
    std::vector<std::string> first;
    for (const auto& [folder, names] : folders) {
        const std::string host_folder = folder.empty() ? std::string() : folder.substr(0, folder.size() - 1) + "/";
        std::set<std::string> seen;
        for (const std::string& name : names) {
            const auto found = resolve_path(wide_of(sandbox.WinPath(folder)) + wide_of(name));
            ASSERT_TRUE(found) << name;
            const std::string short_name = found->short_name(found->name_count() - 1);
            EXPECT_TRUE(vandrel::posix::is_valid_short_name(std::u16string(short_name.begin(), short_name.end())))
                << name << " -> " << short_name;
            EXPECT_TRUE(seen.insert(lower(short_name)).second) << name << " -> " << short_name;
            // The lower-cased short path names the same file again.
            EXPECT_TRUE(same_file(lower(found->short_path()), sandbox.HostPath(host_folder + name)))
                << name << " -> " << short_name;
            first.push_back(short_name);
        }
    }
    // Deterministic: a cold cache gives the same names.
    clear_folder_listings();
    std::size_t at = 0;
    for (const auto& [folder, names] : folders) {
        for (const std::string& name : names) {
            const auto found = resolve_path(wide_of(sandbox.WinPath(folder)) + wide_of(name));
            ASSERT_TRUE(found);
            EXPECT_EQ(found->short_name(found->name_count() - 1), first[at++]) << name;
        }
    }
}

// The host file system can hold all three spellings side by side, while Windows lookups ignore
// case. At most one of them can therefore keep its own name as its short form; the others need a
// generated one although they fit 8.3 already.
TEST_F(ShortPathTest, NamesDifferingOnlyInCaseKeepApartShortForms) {
    sandbox.WriteFile("RUN.EXE", "upper");
    sandbox.WriteFile("run.exe", "lower");
    sandbox.WriteFile("Run.exe", "mixed");
    std::set<std::string> keys;
    for (const char* name : {"RUN.EXE", "run.exe", "Run.exe"}) {
        const std::string key = lower(short_of(sandbox.WinPath(name)).text);
        ASSERT_FALSE(key.empty()) << name;
        EXPECT_TRUE(keys.insert(key).second) << name << " " << key;
        // A distinct key is not enough: it must also lead back to its own file and not to one of
        // the two other spellings.
        EXPECT_TRUE(same_file(key, sandbox.HostPath(name))) << name << " " << key;
    }
}

TEST_F(ShortPathTest, ComponentsMatchInAnyCaseAndByShortName) {
    sandbox.WriteFile("Program Files/Caf\xc3\xa9/\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82/Run.exe", "x");
    const fs::path host = sandbox.HostPath("Program Files/Caf\xc3\xa9/\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82/Run.exe");
    const std::u16string wide_root = wide_of(sandbox.WinPath());
    // Cyrillic and accented letters in other cases, through the wide resolver.
    const auto wide = resolve_path(wide_root + u"PROGRAM FILES\\CAF\u00c9\\\u043f\u0420\u0418\u0412\u0415\u0422\\run.EXE");
    ASSERT_TRUE(wide);
    EXPECT_TRUE(fs::equivalent(wide->host, host));
    // Index 0 is the sandbox folder, so the components written by this test start at 1.
    EXPECT_EQ(wide->long_name(1), "Program Files");
    // One byte in Windows-1252 for a letter that takes two in the UTF-8 name on disk.
    EXPECT_EQ(wide->long_name(2), "Caf\xe9");
    EXPECT_EQ(wide->long_name(3), "??????");  // no Cyrillic in Windows-1252
    // Through the ANSI call: the Cyrillic name only by its short name.
    const std::string short_form = wide->short_path();
    EXPECT_TRUE(same_file(short_form, host));
    EXPECT_TRUE(same_file(lower(short_form), host));
    EXPECT_EQ(_access(lower(short_form).c_str(), 0), 0);
    // Shortening a short path changes nothing but perhaps its case, so callers may pass results
    // back in.
    EXPECT_EQ(lower(short_of(lower(short_form)).text), lower(short_form));
    EXPECT_EQ(_access(wide->long_path().c_str(), 0), -1);  // the '?' spelling names nothing
}

TEST_F(ShortPathTest, DotsAndSeparatorsStayAsGivenAndGoByName) {
    // What Wine's GetShortPathNameA gives: each name becomes its 8.3 form,
    // while ".", "..", doubled separators and '/' stay where they stand.
    sandbox.WriteFile("Long Folder/b/run.exe", "x");
    const std::string base = short_of(sandbox.WinPath("Long Folder")).text;  // C:\<sandbox>\LONG~XXX
    // Without a generated name, the long and short spellings would be equal and the cases below
    // would prove nothing.
    ASSERT_NE(base.find('~'), std::string::npos);
    const std::string root = sandbox.WinPath();
    // Each expected text puts the short name in place of "Long Folder" and leaves the rest alone.
    // With a base of "C:\box\LONG~ABC", the text after its last separator is "LONG~ABC", so going
    // out and in again gives "C:\box\LONG~ABC\..\LONG~ABC\b\run.exe". A trailing dot or space on a
    // name is dropped. A ".." at the drive's root stays in the text but goes nowhere, and one
    // after a file is accepted.
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {root + "Long Folder\\b\\run.exe", base + "\\b\\run.exe"},
        {root + "Long Folder\\.\\b\\run.exe", base + "\\.\\b\\run.exe"},
        {root + "Long Folder\\b\\..\\b\\run.exe", base + "\\b\\..\\b\\run.exe"},
        {root + "Long Folder\\..\\Long Folder\\b\\run.exe",
         base + "\\..\\" + base.substr(base.rfind('\\') + 1) + "\\b\\run.exe"},
        {root + "Long Folder\\\\b\\\\\\run.exe", base + "\\\\b\\\\\\run.exe"},
        {root + "Long Folder/b//run.exe", base + "/b//run.exe"},
        {root + "Long Folder.\\b \\run.exe", base + "\\b\\run.exe"},
        {root + "Long Folder\\b\\run.exe\\..\\run.exe", base + "\\b\\run.exe\\..\\run.exe"},
        {"C:\\..\\..\\" + root.substr(3) + "Long Folder\\b\\run.exe",
         "C:\\..\\..\\" + base.substr(3) + "\\b\\run.exe"},
        {root + "Long Folder\\b\\", base + "\\b\\"},
        {root + "Long Folder\\b\\\\", base + "\\b\\\\"},
        {root + "Long Folder\\b\\.", base + "\\b\\."},
        {root + "Long Folder\\b\\..", base + "\\b\\.."},
        {"C:\\..", "C:\\.."},
        {"C:\\\\", "C:\\\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(short_of(c.path).text, c.expected) << c.path;
    }
    // ".." goes back by name: what lies on the way must exist.
    EXPECT_EQ(short_of(root + "Long Folder\\..\\run.exe").count, 0u);
    // Cancelling "Missing\.." as text would find run.exe, so the zero shows that the missing
    // folder is looked up first.
    EXPECT_EQ(short_of(root + "Missing\\..\\Long Folder\\b\\run.exe").count, 0u);
}

TEST_F(ShortPathTest, SymbolicLinksAreFollowedAndLoopsEnd) {
    // The link targets below are relative, so they are resolved from the sandbox folder that holds
    // the links.
    sandbox.WriteFile("real/run.exe", "x");
    fs::create_directory_symlink("real", sandbox.HostPath("Linked Folder"));
    fs::create_symlink("real/run.exe", sandbox.HostPath("linked.exe"));
    fs::create_symlink("loop.exe", sandbox.HostPath("loop.exe"));
    fs::create_symlink("missing.exe", sandbox.HostPath("dangling.exe"));
    fs::create_directory_symlink(".", sandbox.HostPath("self"));
    EXPECT_TRUE(same_file(lower(short_of(sandbox.WinPath("Linked Folder\\run.exe")).text), sandbox.HostPath("real/run.exe")));
    EXPECT_TRUE(same_file(sandbox.WinPath("LINKED.EXE"), sandbox.HostPath("real/run.exe")));
    EXPECT_EQ(short_of(sandbox.WinPath("loop.exe")).count, 0u);
    EXPECT_EQ(short_of(sandbox.WinPath("dangling.exe")).count, 0u);
    EXPECT_EQ(_access(sandbox.WinPath("loop.exe").c_str(), 0), -1);
    // A folder that holds itself: a deep path ends in success or failure, never hangs.
    std::string deep;
    // Each round adds five characters, 10000 in all, far beyond MAX_PATH.
    for (int i = 0; i < 2000; ++i) deep += "self\\";
    const auto result = resolve_path(wide_of(sandbox.WinPath() + deep + "real\\run.exe"));
    // Both outcomes are accepted because the depth at which a lookup gives up is not part of the
    // contract. If it succeeds, it must have reached the right file.
    if (result) {
        EXPECT_TRUE(fs::equivalent(result->host, sandbox.HostPath("real/run.exe")));
    }
}

TEST_F(ShortPathTest, DriveLettersGoThroughTheDosdevicesLinks) {
    sandbox.WriteFile("run.exe", "x");
    // The path without its drive letter and colon, so that other spellings of the drive can be put
    // in front.
    const std::string tail = sandbox.WinPath("run.exe").substr(2);
    EXPECT_EQ(_access(("Z:" + sandbox.HostPath("run.exe").string()).c_str(), 0), 0);  // z: is "/"
    // With no link at all the drive falls back to drive_c, while the dangling link made next must
    // not fall back. The two cases have to stay apart.
    fs::remove(sandbox.Prefix() / "dosdevices" / "c:");
    EXPECT_EQ(_access(("c:" + tail).c_str(), 0), 0);                          // drive_c without the link
    fs::create_directory_symlink(sandbox.Prefix() / "nowhere", sandbox.Prefix() / "dosdevices" / "c:");
    EXPECT_EQ(_access(("c:" + tail).c_str(), 0), -1);                         // a dangling link is no drive
    // A host path is taken as it stands.
    EXPECT_EQ(_access(sandbox.HostPath("run.exe").c_str(), 0), 0);
    // Host paths get no matching by case, so the upper-case file name is not found although a
    // Windows path spelled that way would be.
    std::string upper_host = sandbox.HostPath("RUN.EXE").string();
    EXPECT_EQ(_access(upper_host.c_str(), 0), -1);
}

TEST_F(ShortPathTest, AccessTestsExistenceOnly) {
    const std::string path = sandbox.WriteFile("run.exe", "x");
    EXPECT_EQ(_access(path.c_str(), 0), 0);
    EXPECT_EQ(_access(sandbox.WinPath().c_str(), 0), 0);
    // Cleared first, so that the ENOENT below can only come from this call.
    errno = 0;
    EXPECT_EQ(_access(sandbox.WinPath("nope.exe").c_str(), 0), -1);
    EXPECT_EQ(errno, ENOENT);
    // The file exists and mode 0 finds it, but a request for mode 4 is refused.
    EXPECT_EQ(_access(path.c_str(), 4), -1);
    EXPECT_EQ(_access(nullptr, 0), -1);
    // Quotes around the path are not stripped, so a caller has to remove them first.
    EXPECT_EQ(_access(("\"" + path + "\"").c_str(), 0), -1);
    EXPECT_EQ(_access(std::string(40000, 'a').insert(0, "C:\\").c_str(), 0), -1);
}

// Guards of the cache design, not of behaviour: the tests of this suite count
// the system calls of lookups, so a change in how folder listings are cached
// may change their counts while every lookup still gives the same answer.
class ShortPathCacheDesign : public ShortPathTest {};

TEST_F(ShortPathCacheDesign, UnchangedTreeCostsStatsAndNoFolderReads) {
    const std::string path = sandbox.WriteFile("Program Files/Web/Browser/Run.exe", "x");
    // This first lookup reads the folders into the cache. The counter starts after it, so only
    // lookups of known folders are counted.
    ASSERT_GT(short_of(path).count, 0u);
    CallCounter counter;
    // The inner call looks up the long path and the outer one its lower-cased short form, so both
    // spellings have to be answered from the cached listings.
    const Short again = short_of(lower(short_of(path).text));
    EXPECT_GT(again.count, 0u);
    EXPECT_EQ(CallCounter::readdirs.load(), 0);
    // Two lookups, each at most one stat per component: the drive, the sandbox, three folders and
    // the file (with watches, only the file's).
    EXPECT_LE(CallCounter::stats.load(), 2 * 6);
}

TEST_F(ShortPathTest, ChangedFolderIsReadAgain) {
    const std::string first = sandbox.WriteFile("Web/first.exe", "x");
    ASSERT_GT(short_of(first).count, 0u);
    const std::string second = sandbox.WriteFile("Web/Second File.exe", "x");
    EXPECT_GT(short_of(second).count, 0u);
    // A rename changes no file's contents, only the folder, so the cached listing has to notice
    // it: the old name must go and the new one must appear.
    fs::rename(sandbox.HostPath("Web/Second File.exe"), sandbox.HostPath("Web/Third File.exe"));
    EXPECT_EQ(short_of(second).count, 0u);
    EXPECT_GT(short_of(sandbox.WinPath("Web\\third file.exe")).count, 0u);
    // A new folder in the old one's place is a new listing as well.
    fs::remove_all(sandbox.HostPath("Web"));
    sandbox.WriteFile("Web/other.exe", "x");
    // The path is the same as before, but the folder now there holds only other.exe. Finding
    // first.exe would mean that the listing of the removed folder was still in use.
    EXPECT_EQ(short_of(first).count, 0u);
}

// Restores the folder cache's default bounds when a test has lowered them.
struct CacheBounds {
    // The bounds apply to the whole process, so they are put back in the destructor, which also
    // runs when an ASSERT leaves the test early.
    explicit CacheBounds(vandrel::posix::FolderCacheBounds bounds) { vandrel::posix::set_folder_cache_bounds(bounds); }
    ~CacheBounds() { vandrel::posix::set_folder_cache_bounds({}); }
};

TEST_F(ShortPathCacheDesign, WalkOverThousandsOfFoldersKeepsThemAllCached) {
    // More folders than a walk of a long list touches: every one stays
    // cached, so a second walk reads no folder again.
    std::vector<std::string> paths;
    for (int i = 0; i < 1500; ++i) paths.push_back(sandbox.WriteFile("Vendor " + std::to_string(i) + "/Run.exe", "x"));
    // The first pass fills the cache. The counter is created only afterwards, so the reads counted
    // are those of the second pass.
    for (const auto& path : paths) ASSERT_GT(short_of(path).count, 0u);
    CallCounter counter;
    for (const auto& path : paths) EXPECT_GT(short_of(path).count, 0u);
    EXPECT_EQ(CallCounter::readdirs.load(), 0);
}

TEST_F(ShortPathCacheDesign, CacheBeyondItsBoundsDropsTheLeastRecentlyUsed) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(sandbox.WriteFile("Folder " + std::to_string(i) + "/Run.exe", "x"));
    // Taken while the default bounds still apply, to be compared with the name generated after the
    // folder was dropped and read again.
    const std::string front = short_of(paths[0]).text;
    // Room for five entries: the drive, the sandbox and the newest folders and files found.
    const CacheBounds bounds({5, std::size_t{1} << 20});
    // Six folders with the drive and the sandbox exceed five entries, so something has to go.
    // Walking in order leaves the last folder as the most recently used and the first as the
    // oldest. The drive and the sandbox are used by each lookup and so stay recent.
    for (const auto& path : paths) ASSERT_GT(short_of(path).count, 0u);
    {
        CallCounter counter;
        EXPECT_GT(short_of(paths[5]).count, 0u);  // the newest stays
        EXPECT_EQ(CallCounter::readdirs.load(), 0);
    }
    {
        CallCounter counter;
        // Dropping a listing may cost a new read but must not change a short name, since a caller
        // may have kept the earlier one.
        EXPECT_EQ(short_of(paths[0]).text, front);  // the oldest is read again, and the same
        EXPECT_GT(CallCounter::readdirs.load(), 0);
    }
    // A bound of no bytes still keeps the listing just read, so lookups work.
    vandrel::posix::set_folder_cache_bounds({5, 0});
    for (const auto& path : paths) EXPECT_GT(short_of(path).count, 0u);
    EXPECT_EQ(short_of(paths[0]).text, front);
}

TEST_F(ShortPathTest, FailingFolderReadsGiveZero) {
    const std::string path = sandbox.WriteFile("Fresh Folder/run.exe", "x");
    clear_folder_listings();
    // A folder that cannot be opened, then one whose read fails.
    syscalls().open = [](const char* file, int flags, mode_t mode) {
        if ((flags & O_DIRECTORY) != 0) {
            errno = EACCES;
            return -1;
        }
        return default_syscalls().open(file, flags, mode);
    };
    EXPECT_EQ(short_of(path).count, 0u);
    syscalls() = default_syscalls();
    syscalls().getdents64 = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(short_of(path).count, 0u);
    syscalls() = default_syscalls();
    EXPECT_GT(short_of(path).count, 0u);
}

TEST_F(ShortPathTest, NamesWindowsCannotSpellAreLeftOut) {
    sandbox.WriteFile("ok.exe", "x");
    // These bytes are not valid UTF-8, so the name has no UTF-16 form. The colon and the backslash
    // in the next two names have meanings of their own in a Windows path.
    sandbox.WriteFile("bad\xff\xfe.exe", "x");
    sandbox.WriteFile("co:lon.exe", "x");
    sandbox.WriteFile("back\\slash.exe", "x");
    // One unusable name must not spoil the listing for its neighbours.
    EXPECT_GT(short_of(sandbox.WinPath("ok.exe")).count, 0u);
    EXPECT_EQ(short_of(sandbox.WinPath("co:lon.exe")).count, 0u);
    // In Windows-1252 both bytes are ordinary letters, so the path asked for is well formed, but
    // no name in the listing matches it.
    EXPECT_EQ(short_of(sandbox.WinPath("bad\xff\xfe.exe")).count, 0u);
}

TEST_F(ShortPathTest, LookupsFromSeveralThreadsAgree) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(sandbox.WriteFile("Shared Folder/File Number " + std::to_string(i) + ".exe", "x"));
    std::vector<std::string> expected;
    // The expected names come from a single thread before the others start, so the threads are
    // compared with a fixed answer and not with each other.
    for (const auto& path : paths) expected.push_back(short_of(path).text);
    // The threads only count mismatches, and the one expectation is checked after they have all
    // been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                // Each thread empties the shared cache in rounds 0, 10, 20, 30 and 40 while the
                // others are looking names up, so listings vanish and are read again in the middle
                // of their work.
                if (round % 10 == 0) clear_folder_listings();
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    if (short_of(paths[i]).text != expected[i]) ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
