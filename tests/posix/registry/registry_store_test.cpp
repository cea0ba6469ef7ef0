// The POSIX registry on disk: the prefix's files as Wine keeps them, saved so that a
// crash, another process or a damaged file never loses what is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "list/browser_list.h"
#include "platform/posix/syscalls.h"
#include "platform/win32_api.h"
#include "support/registry.h"
#include "support/registry_values.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using vandrel::posix::syscalls;

// Counts the message boxes shown since the last reset. SetUp clears it before each test, and a
// test that repeats a step in a loop clears it again for each round.
int boxes = 0;
// Stands in for the real message box, so a failing save is counted without waiting for a user.
// IDOK lets the caller go on as if the box had been dismissed.
int CountBox(HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
}

// Binary mode keeps the bytes as they are on disk, so whole files can be compared. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cast to unsigned char keeps bytes from 0x80 up from becoming a negative index. A backslash,
// 0x5c, gives "5c".
std::string ByteHex(char c) {
    static const char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

// Overwrites in place: the file keeps its inode, unlike a save that renames a new file over it.
// The stream closes on return, so the bytes are there for the next read.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Ends after the #arch line without the blank line that precedes a section, so each user of it
// adds "\n[" itself. The backslashes are doubled in the file too, hence four here.
const std::string kUserHeader =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n";

// Each test gets its own sandboxed prefix and starts with no boxes counted. TearDown puts the
// message box and the system call table back even when an ASSERT ends a test early, so a replaced
// call cannot reach the next test.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = 0;
        previous_ = vandrel::platform::SetMessageBoxFunction(&CountBox);
    }
    void TearDown() override {
        vandrel::platform::SetMessageBoxFunction(previous_);
        syscalls() = vandrel::posix::default_syscalls();
    }
    fs::path UserReg() const { return sandbox_.Prefix() / "user.reg"; }

    vandrel::test::Sandbox sandbox_;
    vandrel::platform::MessageBoxFunction previous_ = nullptr;
};

TEST_F(RegistryStoreTest, AMissingPrefixReadsEmptyAndTheFirstWriteCreatesItInWinesForm) {
    // Two levels of the path are missing, so the write has to create folders as well as the file.
    const fs::path prefix = sandbox_.Prefix() / "not" / "yet";
    setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    EXPECT_STREQ(ReadRegString("Software\\X", "v", HKEY_CURRENT_USER, "none"), "none");
    // A read must leave no trace: only the write further down may create the prefix.
    EXPECT_FALSE(fs::exists(prefix));
    EXPECT_TRUE(WriteRegString("Software\\X", "v", HKEY_CURRENT_USER, "C:\\a \"b\""));
    const std::string text = ReadText(prefix / "user.reg");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the header and the key line. The time after the bracket varies and is left
    // out.
    ASSERT_EQ(text.rfind(kUserHeader + "\n[Software\\\\X] ", 0), 0u) << text;
    EXPECT_NE(text.find("\n#time="), std::string::npos);
    // The value C:\a "b" is stored with its backslash and both quotes escaped. Comparing the tail
    // also shows that nothing follows the value line.
    const std::string last_line = "\n\"v\"=\"C:\\\\a \\\"b\\\"\"\n";
    EXPECT_EQ(text.substr(text.size() - last_line.size()), last_line);
    setenv("VANDREL_PREFIX", sandbox_.Prefix().c_str(), 1);
}

TEST_F(RegistryStoreTest, APrefixThatCannotBeWrittenMakesTheWriteFail) {
    // The prefix names a regular file, so nothing can be created below it. This fails for every
    // user, whereas permission bits would not stop root.
    const fs::path file = sandbox_.Prefix() / "a file";
    WriteText(file, "not a folder");
    setenv("VANDREL_PREFIX", file.c_str(), 1);
    EXPECT_FALSE(WriteRegString("Software\\X", "v", HKEY_CURRENT_USER, "x"));
    EXPECT_EQ(boxes, 1);
    setenv("VANDREL_PREFIX", sandbox_.Prefix().c_str(), 1);
}

TEST_F(RegistryStoreTest, AFileThatCouldNotBeReadFullyIsNeverReplaced) {
    const std::string damaged[] = {
        "not a registry file\n[Software\\\\X]\n\"v\"=\"1\"\n",
        std::string("\0\1\2WINE REGISTRY Version 2\n", 27),
        "WINE REGISTRY Version 1\n",
    };
    for (const std::string& text : damaged) {
        WriteText(UserReg(), text);
        boxes = 0;
        EXPECT_STREQ(ReadRegString("Software\\X", "v", HKEY_CURRENT_USER, "default"), "default");
        BrowserPathList list = {"a", "b"};
        SaveBrowserPathList(list);
        EXPECT_EQ(boxes, 2);
        EXPECT_EQ(ReadText(UserReg()), text);
    }
    // A hive of 4 GiB or more (here sparse), past what the index addresses, is not read either.
    const std::string large = kUserHeader + "\n[Software\\\\X] 1\n\"v\"=\"1\"\n";
    WriteText(UserReg(), large);
    fs::resize_file(UserReg(), std::uintmax_t{1} << 32);
    EXPECT_STREQ(ReadRegString("Software\\X", "v", HKEY_CURRENT_USER, "default"), "default");
    EXPECT_FALSE(WriteRegString("Software\\Y", "v", HKEY_CURRENT_USER, "x"));
    EXPECT_EQ(fs::file_size(UserReg()), std::uintmax_t{1} << 32);
    // A hive that cannot be read at all.
    fs::remove(UserReg());
    fs::create_directory(UserReg());
    EXPECT_FALSE(WriteRegString("Software\\X", "v", HKEY_CURRENT_USER, "x"));
    EXPECT_TRUE(fs::is_directory(UserReg()));
}

TEST_F(RegistryStoreTest, ATruncatedFileKeepsEveryByteWhenWritten) {
    // The last line ends in a continuation backslash with nothing after it, as if the file had
    // been cut in the middle of a value.
    const std::string text = kUserHeader + "\n[Software\\\\A] 1\n\"v\"=\"kept\"\n\n[Software\\\\Z] 1\n\"w\"=hex:01,\\\n";
    WriteText(UserReg(), text);
    EXPECT_STREQ(ReadRegString("Software\\A", "v", HKEY_CURRENT_USER, ""), "kept");
    // M sorts between A and Z, so the new key may land before the damaged section or after it.
    EXPECT_TRUE(WriteRegString("Software\\M", "v", HKEY_CURRENT_USER, "new"));
    const std::string after = ReadText(UserReg());
    // Everything before the Z section must still open the file byte for byte. The Z section itself
    // is then looked for anywhere, since the new key may have moved it.
    EXPECT_EQ(after.find(text.substr(0, text.find("\n[Software\\\\Z]"))), 0u);
    EXPECT_NE(after.find("[Software\\\\Z] 1\n\"w\"=hex:01,\\\n"), std::string::npos);
    EXPECT_STREQ(ReadRegString("Software\\M", "v", HKEY_CURRENT_USER, ""), "new");
}

TEST_F(RegistryStoreTest, StringsAsWineStoresThemReadThroughTheAnsiFunctions) {
    // "nonul" lacks its terminator, and "odd" has three bytes, of which the last is half a
    // character and is dropped. The euro sign becomes 0x80 in the ANSI code page, U+4E2D has no
    // place there and becomes '?', and the raw UTF-8 pair c3 a9 becomes the single byte e9.
    WriteText(UserReg(), kUserHeader +
                             "\n[S] 1\n\"nonul\"=hex(1):61,00,62,00\n\"odd\"=hex(1):61,00,62\n"
                             "\"euro\"=\"\\x20ac \\xe9\"\n\"wide\"=\"\\x4e2d\"\n\"utf8\"=\"\xc3\xa9\"\n");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {{"nonul", "ab"}, {"odd", "a"}, {"euro", "\x80 \xe9"}, {"wide", "?"}, {"utf8", "\xe9"}};
    for (const auto& c : cases) EXPECT_STREQ(ReadRegString("S", c.name, HKEY_CURRENT_USER, "-"), c.expected) << c.name;
}

TEST_F(RegistryStoreTest, AnOpenSeesWhatAnotherProcessSavedSince) {
    EXPECT_TRUE(WriteRegString("Software\\X", "v", HKEY_CURRENT_USER, "mine"));
    EXPECT_STREQ(ReadRegString("Software\\X", "v", HKEY_CURRENT_USER, ""), "mine");
    // Same size, written in place: the time or the size tells.
    std::string text = ReadText(UserReg());
    // Both quoted words are six characters, so the size stays the same and only the file's time
    // can give the change away.
    text.replace(text.find("\"mine\""), 6, "\"them\"");
    WriteText(UserReg(), text);
    EXPECT_STREQ(ReadRegString("Software\\X", "v", HKEY_CURRENT_USER, ""), "them");
    // A later write keeps the other process's keys.
    WriteText(UserReg(), text + "\n[Software\\\\Theirs] 1\n\"t\"=\"1\"\n");
    // This process last read the file before Theirs was added. Saving from that older view would
    // drop the key, so the write has to take in the file's present state first.
    EXPECT_TRUE(WriteRegString("Software\\Y", "v", HKEY_CURRENT_USER, "y"));
    EXPECT_STREQ(ReadRegString("Software\\Theirs", "t", HKEY_CURRENT_USER, ""), "1");
}

TEST_F(RegistryStoreTest, TwoProcessesWritingDifferentKeysLoseNothing) {
    constexpr int kValues = 25;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        // Both children start from the same empty prefix and write at the same time, so their read
        // and save steps can overlap.
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            bool ok = true;
            for (int i = 0; i < kValues; ++i) {
                const std::string key = "Software\\Process" + std::to_string(child);
                // The call stands before "&& ok" so that a failed write does not keep the later
                // ones from being tried.
                ok = WriteRegString(key.c_str(), ("v" + std::to_string(i)).c_str(), HKEY_CURRENT_USER, "x") && ok;
            }
            // Leaves at once, without the fixture's destructors or the remaining tests, which
            // belong to the parent.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int child = 0; child < 2; ++child) {
        const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, "Software\\Process" + std::to_string(child));
        ASSERT_TRUE(counts);
        // Each key must hold all 25 values. A process that saved over the file from a stale copy
        // would have removed some of the other's.
        EXPECT_EQ(counts->values, static_cast<DWORD>(kValues));
    }
}

TEST_F(RegistryStoreTest, AValueIsAddedAtTheEndWithinOnePageAndAnotherProcessesAdditionIsSeen) {
    // Files ending at different distances from a 4 KiB boundary of the file.
    for (const std::size_t size : {std::size_t{300}, std::size_t{4096 - 20}, std::size_t{4096}, std::size_t{8190}}) {
        std::string text = kUserHeader + "\n[Software\\\\Pad] 1\n\"p\"=\"";
        // Pads the value so that the file has exactly the wanted size; the 2 is the closing quote
        // and the newline. For 300, the text so far is 121 bytes, so 177 letters are added. A size
        // below 123 would wrap the unsigned subtraction.
        text += std::string(size - text.size() - 2, 'p') + "\"\n";
        ASSERT_EQ(text.size(), size);
        WriteText(UserReg(), text);
        EXPECT_TRUE(WriteRegString("Software\\Pad", "v", HKEY_CURRENT_USER, "value"));
        const std::string after = ReadText(UserReg());
        // The old bytes are unchanged at the front, so the value was added behind them.
        ASSERT_EQ(after.substr(0, size), text) << size;
        // Blank lines up to the boundary when the addition would cross it; the addition itself.
        const std::size_t key = after.find("\n[Software\\\\Pad] ", size);
        ASSERT_NE(key, std::string::npos) << size;
        // Only newlines may lie between the old end and the new section's bracket.
        EXPECT_EQ(after.find_first_not_of('\n', size), key + 1) << size;
        // The bracket and the file's last byte must share a 4 KiB page. From 4076 only 20 bytes
        // are left in the page, too few for the key and value lines, so the section has to start
        // at 4096 or later.
        EXPECT_EQ((key + 1) / 4096, (after.size() - 1) / 4096) << size;
        EXPECT_EQ(after.substr(after.size() - 12), "\"v\"=\"value\"\n");
        EXPECT_STREQ(ReadRegString("Software\\Pad", "v", HKEY_CURRENT_USER, ""), "value");
        // Another process adds a later section of the same key, as this layer would.
        std::ofstream(UserReg(), std::ios::binary | std::ios::app) << "\n[Software\\\\Pad] 2\n\"v\"=\"theirs\"\n";
        // The key now has several sections in the file, and the value from the last one counts.
        EXPECT_STREQ(ReadRegString("Software\\Pad", "v", HKEY_CURRENT_USER, ""), "theirs");
    }
}

// Reports every file system as NFS, where an addition is not shown harmless after a crash.
int statfs_as_nfs(const char* path, struct statfs* info) {
    // The real call still runs, so its result and the other fields stay true; only the type is
    // replaced.
    const int result = vandrel::posix::default_syscalls().statfs(path, info);
    info->f_type = 0x6969;
    return result;
}

TEST_F(RegistryStoreTest, AValueAddedOnAFileSystemNotReasonedForRewritesTheFile) {
    const std::string text = kUserHeader + "\n[Software\\\\Pad] 1\n\"p\"=\"old\"\n";
    // The first pass uses the real answer and expects an append, so the sandbox must lie on a file
    // system where the layer appends.
    for (const bool nfs : {false, true}) {
        SCOPED_TRACE(nfs ? "NFS" : "this file system");
        WriteText(UserReg(), text);
        struct stat before = {};
        ASSERT_EQ(stat(UserReg().c_str(), &before), 0);
        if (nfs) syscalls().statfs = statfs_as_nfs;
        EXPECT_TRUE(WriteRegString("Software\\Pad", "v", HKEY_CURRENT_USER, "value"));
        // Restored within the loop, so that the replaced call covers the write alone.
        syscalls() = vandrel::posix::default_syscalls();
        struct stat after = {};
        ASSERT_EQ(stat(UserReg().c_str(), &after), 0);
        // Appended: the same file, grown; rewritten: a new file renamed over it.
        EXPECT_EQ(after.st_ino != before.st_ino, nfs);
        EXPECT_STREQ(ReadRegString("Software\\Pad", "v", HKEY_CURRENT_USER, ""), "value");
        EXPECT_STREQ(ReadRegString("Software\\Pad", "p", HKEY_CURRENT_USER, ""), "old");
    }
}

// Fails the nth call of fdatasync from now on.
int syncs_left = 0;
// Counts down before comparing: from 3, the calls see 2, 1 and 0, and the third fails. Later calls
// see negative numbers and go through, so just one sync fails.
int failing_fdatasync(int fd) {
    if (--syncs_left == 0) {
        errno = EIO;
        return -1;
    }
    return vandrel::posix::default_syscalls().fdatasync(fd);
}

TEST_F(RegistryStoreTest, AValueThatFailsToSaveUsesUpItsNumberAndLeavesTheFileWhole) {
    BrowserPathList first = {"x"};
    // Leaves an earlier list in place, so the save under test has something to delete first.
    SaveBrowserPathList(first);
    // The delete rewrites the file; the key's creation and each value are added at its end
    // and synced: the key, Path0, then the sync of Path1 fails.
    syncs_left = 3;
    syscalls().fdatasync = &failing_fdatasync;
    BrowserPathList list = {"a", "b", "c"};
    SaveBrowserPathList(list);
    syscalls() = vandrel::posix::default_syscalls();
    EXPECT_EQ(boxes, 1);
    // The save went on after the failure: "c" is stored as Path2, not moved down to the unused
    // Path1.
    EXPECT_TRUE(vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path2"));
    EXPECT_FALSE(vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, "Path1"));
    // What the failed value had written was taken back out of the file.
    EXPECT_EQ(ReadText(UserReg()).find("\"Path1\""), std::string::npos);
    StoredPathReader reader;
    KString text;
    ASSERT_TRUE(reader.Next(text));
    EXPECT_STREQ(text, "a");
    // Reading stops at the first missing number, so "c" is not reached although Path2 exists.
    EXPECT_FALSE(reader.Next(text));
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(sandbox_.Prefix())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// Reports a size smaller than the file's for a large file, as for one that grew since it was looked at.
int fstat_short(int fd, struct stat* info) {
    const int result = vandrel::posix::default_syscalls().fstat(fd, info);
    if (result == 0 && info->st_size > 1000000) info->st_size = 100;
    return result;
}

TEST_F(RegistryStoreTest, AHiveLargerThanABlockOfItsOwnIsReadChangedAndSavedWhole) {
    // Past the size at which the text and both index arrays are mapped on their own.
    constexpr int kKeys = 150000;
    std::string text = kUserHeader;
    std::vector<std::string> sections;
    for (int i = 0; i < kKeys; ++i) {
        std::string number = std::to_string(i);
        sections.push_back("\n[Software\\\\Big\\\\K" + std::string(6 - number.size(), '0') + number + "] 1\n\"v\"=\"" +
                           number + "\"\n");
        text += sections.back();
    }
    ASSERT_GT(text.size(), 5u << 20);
    WriteText(UserReg(), text);

    // Read with a size too small at first, so that the text grows while it is read.
    syscalls().fstat = &fstat_short;
    EXPECT_STREQ(ReadRegString("Software\\Big\\K000000", "v", HKEY_CURRENT_USER, ""), "0");
    syscalls() = vandrel::posix::default_syscalls();
    for (const int i : {1, kKeys / 2, kKeys - 1}) {
        std::string number = std::to_string(i);
        const std::string key = "Software\\Big\\K" + std::string(6 - number.size(), '0') + number;
        EXPECT_STREQ(ReadRegString(key.c_str(), "v", HKEY_CURRENT_USER, ""), number.c_str()) << key;
    }

    // A new key: read again at its size, the text grows past its room in memory and the
    // key is added at the end of the file.
    ASSERT_TRUE(WriteRegString("Software\\Zed", "v", HKEY_CURRENT_USER, "new"));
    const std::string added = ReadText(UserReg());
    ASSERT_TRUE(added.compare(0, text.size(), text) == 0);
    const std::size_t key_line = added.find("[Software\\\\Zed] ", text.size());
    ASSERT_NE(key_line, std::string::npos);
    const std::string addition = added.substr(key_line);
    EXPECT_EQ(addition.substr(addition.size() - 10), "\"v\"=\"new\"\n");

    // Deleting a key rewrites the file: everything else as it was, the new key after it
    // (its sections merged into one).
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Big\\K075000"), ERROR_SUCCESS);
    std::string expected = kUserHeader;
    for (int i = 0; i < kKeys; ++i) {
        if (i != 75000) expected += sections[static_cast<std::size_t>(i)];
    }
    const std::string rewritten = ReadText(UserReg());
    ASSERT_GT(rewritten.size(), expected.size());
    EXPECT_TRUE(rewritten.compare(0, expected.size(), expected) == 0);
    const std::string tail = rewritten.substr(expected.size());
    EXPECT_EQ(tail.substr(0, 17), "\n[Software\\\\Zed] ");
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '['), 1);
    EXPECT_EQ(tail.substr(tail.size() - 10), "\"v\"=\"new\"\n");
    EXPECT_STREQ(ReadRegString("Software\\Big\\K075000", "v", HKEY_CURRENT_USER, "gone"), "gone");
    EXPECT_STREQ(ReadRegString("Software\\Big\\K149999", "v", HKEY_CURRENT_USER, ""), "149999");
    EXPECT_STREQ(ReadRegString("Software\\Zed", "v", HKEY_CURRENT_USER, ""), "new");
}

TEST_F(RegistryStoreTest, A64BitPrefixShowsTheLibraryThe32BitView) {
    // The win64 mark is what brings in the redirection. The Netscape key stands in both branches
    // with different values, so the result tells which one was read.
    WriteText(sandbox_.Prefix() / "system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n"
              "\n[Software\\\\Classes\\\\htmlfile\\\\shell\\\\open\\\\command] 1\n@=\"shared\"\n"
              "\n[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{1}] 1\n@=\"32-bit class\"\n"
              "\n[Software\\\\Netscape\\\\Netscape] 1\n\"v\"=\"64-bit\"\n"
              "\n[Software\\\\Wow6432Node\\\\Netscape\\\\Netscape] 1\n\"v\"=\"32-bit\"\n");
    EXPECT_STREQ(ReadRegString("htmlfile\\shell\\open\\command", nullptr, HKEY_CLASSES_ROOT, ""), "shared");
    // The file holds this class only below Wow6432Node, so a lookup without the redirection would
    // give the empty default. The command key above is found in the shared place instead.
    EXPECT_STREQ(ReadRegString("CLSID\\{1}", nullptr, HKEY_CLASSES_ROOT, ""), "32-bit class");
    EXPECT_STREQ(ReadRegString("Software\\Netscape\\Netscape", "v", HKEY_LOCAL_MACHINE, ""), "32-bit");
    EXPECT_TRUE(WriteRegString("Software\\Mozilla", "v", HKEY_LOCAL_MACHINE, "m"));
    EXPECT_NE(ReadText(sandbox_.Prefix() / "system.reg").find("[Software\\\\Wow6432Node\\\\Mozilla]"),
              std::string::npos);
    // The user's hive is not redirected.
    EXPECT_TRUE(WriteRegString("Software\\Mine", "v", HKEY_CURRENT_USER, "u"));
    EXPECT_NE(ReadText(UserReg()).find("[Software\\\\Mine]"), std::string::npos);
}

// The file is checked where a walk starts: an open from a root, the first index of an
// enumeration, RegQueryInfoKey. Reads through an open key and opens below it use the hive
// as last read, so a walk of many keys costs one check; each of those starts shows them
// what another process saved meanwhile.
TEST_F(RegistryStoreTest, ReadsThroughAnOpenKeySeeAnotherProcessesSaveOnceAWalkStarts) {
    struct Case {
        const char* what;
        // Gets the key opened before the other process saved. It must return ERROR_SUCCESS and
        // leave the hive freshly checked.
        std::function<LONG(HKEY)> start;
    };
    const Case cases[] = {
        {"an open from a root",
         [](HKEY) {
             HKEY other = nullptr;
             // Opens a different key from the one under test: the check renews the hive, and so
             // what handles already open see.
             const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, VANDREL_WIDE("Software"), 0, KEY_READ, &other);
             RegCloseKey(other);
             return status;
         }},
        {"the first sub key enumerated",
         [](HKEY key) {
             WCHAR name[8];
             DWORD length = 8;
             // The key had no sub key when it was opened. Success here already means that the
             // added "New" was seen.
             return RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         }},
        {"the first value enumerated",
         [](HKEY key) {
             WCHAR name[8];
             DWORD length = 8;
             return RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         }},
        {"the key's counts",
         [](HKEY key) {
             return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
         }},
    };
    const std::string text = kUserHeader + "\n[Software\\\\X] 1\n\"v\"=\"mine\"\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the original text for each case, so that every round starts from "mine" and
        // without the sub key.
        WriteText(UserReg(), text);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, VANDREL_WIDE("Software\\X"), 0, KEY_READ, &key), ERROR_SUCCESS);
        // The buffer starts zeroed, so a failed query gives an empty string. Eight characters are
        // enough for "mine" or "them" and the NUL.
        const auto value = [key] {
            WCHAR data[8] = {};
            DWORD size = sizeof data;
            RegQueryValueExW(key, VANDREL_WIDE("v"), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
            return std::string(data, data + std::char_traits<WCHAR>::length(data));
        };
        const auto opens_new = [key] {
            HKEY sub = nullptr;
            const LONG status = RegOpenKeyExW(key, VANDREL_WIDE("New"), 0, KEY_READ, &sub);
            RegCloseKey(sub);
            return status == ERROR_SUCCESS;
        };
        EXPECT_EQ(value(), "mine");
        // Another process changes the value and adds a sub key.
        std::string theirs = text;
        theirs.replace(theirs.find("\"mine\""), 6, "\"them\"");
        WriteText(UserReg(), theirs + "\n[Software\\\\X\\\\New] 1\n");
        // The old view is required here, not just tolerated: a read or open through the key that
        // checked the file would fail these two expectations.
        EXPECT_EQ(value(), "mine");
        EXPECT_FALSE(opens_new());
        EXPECT_EQ(c.start(key), ERROR_SUCCESS);
        EXPECT_EQ(value(), "them");
        EXPECT_TRUE(opens_new());
        RegCloseKey(key);
    }
}

// A key another process turns into a symbolic link is followed from the next open from a
// root on, and no longer once it is a key of its own again.
TEST_F(RegistryStoreTest, AKeyMadeALinkByAnotherProcessIsFollowedFromTheNextOpen) {
    std::string target = "\"SymbolicLinkValue\"=hex(6):";
    // Link data is UTF-16 without a terminator, so each ASCII character becomes its byte and a
    // zero: a backslash gives "5c,00,".
    for (char c : std::string("\\Registry\\Machine\\Software\\Target")) target += ByteHex(c) + ",00,";
    // The last comma becomes the line's end; left in place, it would announce another byte.
    target.back() = '\n';
    const std::string machine = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n"
                                "\n[Software\\\\Shared\\\\Sub] 1\n\"v\"=\"own\"\n"
                                "\n[Software\\\\Target\\\\Sub] 1\n\"v\"=\"target\"\n";
    // Shared\Sub keeps its own section in this version too. Once Shared is a link, that section
    // must be hidden by the target's.
    const std::string linked = machine + "\n[Software\\\\Shared] 2\n#link\n" + target;
    const struct {
        const char* what;
        const std::string& file;
        const char* seen;
    } steps[] = {{"a key of its own", machine, "own"}, {"made a link", linked, "target"}, {"its own again", machine, "own"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The whole file is replaced at each step, so the last one removes the link again and a
        // remembered link would show as "target".
        WriteText(sandbox_.Prefix() / "system.reg", step.file);
        EXPECT_STREQ(ReadRegString("Software\\Shared\\Sub", "v", HKEY_LOCAL_MACHINE, ""), step.seen);
    }
}

// Opens below an open key follow a link one part below it, and keys below the link, in
// either order of asking (the second open of a place is remembered).
TEST_F(RegistryStoreTest, OpensBelowAnOpenKeyFollowLinksBelowIt) {
    std::string target = "\"SymbolicLinkValue\"=hex(6):";
    for (char c : std::string("\\Registry\\Machine\\Software\\Target")) target += ByteHex(c) + ",00,";
    target.back() = '\n';
    WriteText(sandbox_.Prefix() / "system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n"
              "\n[Software] 1\n\n[Software\\\\Shared] 2\n#link\n" + target +
                  "\n[Software\\\\Shared\\\\Sub] 1\n\"v\"=\"own\"\n"
                  "\n[Software\\\\Target\\\\Sub] 1\n\"v\"=\"target\"\n");
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // Opens in two steps, the second relative to the first, and returns the value's text. When an
    // open fails, the result names the part that was not found, so the mismatch shows where the
    // walk ended.
    const auto seen = [](HKEY parent, const char* first, const char* second) {
        HKEY one = nullptr;
        HKEY two = nullptr;
        char text[16] = {};
        DWORD size = sizeof text;
        if (RegOpenKeyExA(parent, first, 0, KEY_READ, &one) != ERROR_SUCCESS) return std::string("no ") + first;
        const LONG opened = RegOpenKeyExA(one, second, 0, KEY_READ, &two);
        RegCloseKey(one);
        if (opened != ERROR_SUCCESS) return std::string("no ") + second;
        const LONG read = RegQueryValueExA(two, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(two);
        return read == ERROR_SUCCESS ? std::string(text) : std::string("no value");
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(seen(software, "Target", "Sub"), "target");
        // The other letter case must find the same link, and Sub is then opened below the key the
        // link led to.
        EXPECT_EQ(seen(software, "SHARED", "sub"), "target");
        // Here the link lies in the middle of a single path. The empty second name opens the same
        // key again, so the helper can be used unchanged.
        EXPECT_EQ(seen(software, "Shared\\Sub", ""), "target");
    }
    RegCloseKey(software);
}

// The length limit is a key name part's: the parts named below an open key are checked
// each on its own, as those named from a root. (Wine's ANSI functions refuse such long
// names for the length of the whole name, so this is the POSIX layer's own check.)
TEST_F(RegistryStoreTest, PartsNamedBelowAnOpenKeyAreCheckedEachForItsLength) {
    HKEY base = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Long", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &base,
                              nullptr),
              ERROR_SUCCESS);
    const std::string parent(200, 'p');
    struct Case {
        std::size_t length;
        LONG result;
    };
    for (const Case c : {Case{200, ERROR_SUCCESS}, Case{255, ERROR_SUCCESS}, Case{256, ERROR_INVALID_PARAMETER}}) {
        SCOPED_TRACE(c.length);
        const std::string name = parent + "\\" + std::string(c.length, 'k');
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyExA(base, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), c.result);
        if (sub != nullptr) RegCloseKey(sub);
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExA(base, name.c_str(), 0, KEY_READ, &opened), c.result);
        if (opened != nullptr) RegCloseKey(opened);
        // From the root the same parts are checked alike.
        const std::string whole = "Software\\Long\\" + name;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, whole.c_str(), 0, KEY_READ, &opened), c.result);
        if (opened != nullptr) RegCloseKey(opened);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(RegDeleteKeyA(base, name.c_str()), ERROR_SUCCESS);
        }
    }
    RegCloseKey(base);
}

} // namespace

// Handles are numbers the layer hands out: one closed stays refused when a later open takes
// its place in the table, and numbers never handed out are refused as well.
TEST_F(RegistryStoreTest, AClosedHandleStaysRefusedWhenItsPlaceServesAnotherKey) {
    EXPECT_TRUE(WriteRegString("Software\\A", "v", HKEY_CURRENT_USER, "a"));
    EXPECT_TRUE(WriteRegString("Software\\B", "v", HKEY_CURRENT_USER, "b"));
    const auto read = [](HKEY key, std::string& text) {
        char buffer[8] = {};
        DWORD size = sizeof buffer;
        const LONG status = RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        text = buffer;
        return status;
    };
    std::string text;
    for (int round = 0; round < 3; ++round) {
        HKEY first = nullptr;
        HKEY second = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &first), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(first), ERROR_SUCCESS);
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\B", 0, KEY_READ, &second), ERROR_SUCCESS);
        EXPECT_NE(second, first);
        EXPECT_EQ(read(first, text), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
        ASSERT_EQ(read(second, text), ERROR_SUCCESS);
        EXPECT_EQ(text, "b");
        const auto number = reinterpret_cast<std::uintptr_t>(second);
        for (const std::uintptr_t invented : {number + 4, number + 1, number ^ (std::uintptr_t{1} << 40), std::uintptr_t{4},
                                              std::uintptr_t{0x80000003u}}) {
            EXPECT_EQ(read(reinterpret_cast<HKEY>(invented), text), ERROR_INVALID_HANDLE) << std::hex << invented;
        }
        ASSERT_EQ(RegCloseKey(second), ERROR_SUCCESS);
    }
}
