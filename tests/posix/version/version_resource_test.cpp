// The POSIX version-information functions: PE parsing, sub-block lookup, ANSI text, damaged and hostile files.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/last_error.h"
#include "platform/posix/syscalls.h"
#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/posix/other_process.h"
#include "support/sandbox.h"

namespace {

using vandrel::posix::last_error;
using vandrel::posix::set_last_error;
using vandrel::test::BuildPe;
using vandrel::test::BuildVersionResource;
using vandrel::test::InOtherProcess;
using vandrel::test::MakeExe;
using vandrel::test::MakeExeWithoutVersion;
using vandrel::test::PeImage;
using vandrel::test::PeOptions;
using vandrel::test::PutLe16;
using vandrel::test::PutLe32;
using vandrel::test::Sandbox;
using vandrel::test::StringTable;
using vandrel::test::Translation;
using vandrel::test::VersionInfo;

// Start value for what the calls must set. load() puts it in the handle and then expects 0, and
// query() puts it in the length, so a pointer returned without a length would fail the bounds
// check there.
constexpr DWORD kSentinel = 0xdeadbeef;

// The block most tests read. Their expected numbers follow from it: 6, 1, 2, 3 and 4, 72, 3110, 8
// are packed two to a DWORD, and the lookup names 040904b0 and 040704e4 are the two translations
// in hex. The strings are UTF-8 here and are expected back in Windows-1252.
VersionInfo sample_info() {
    VersionInfo info;
    info.file_version = {6, 1, 2, 3};
    info.product_version = {4, 72, 3110, 8};
    info.translations = {Translation{0x0409, 0x04b0}, Translation{0x0407, 0x04e4}};
    info.string_tables = {
        StringTable{Translation{0x0409, 0x04b0},
                    {{"CompanyName", "Caf\xc3\xa9 \xe2\x82\xac Corp"}, {"ProductName", "Wide \xe4\xb8\xad"},
                     {"Comments", ""}},
                    ""},
        StringTable{Translation{0x0407, 0x04e4}, {{"CompanyName", "Zweite"}}, ""},
    };
    return info;
}

// The version information of a file as GetFileVersionInfoA gives it.
struct Loaded {
    // What the size call returned. 0 means that no buffer was read, and data is then empty.
    DWORD size = 0;
    // The last error taken straight after the size call, before the read of the buffer can change
    // it.
    DWORD error = 0;
    std::vector<unsigned char> data;

    // The value of a sub-block, checked to lie inside the buffer; nullopt when not found.
    std::optional<std::string> query(const char* sub_block) const {
        // Starts as null, so a lookup that fails without touching the pointer also counts as not
        // found.
        LPVOID found = nullptr;
        UINT length = kSentinel;
        const BOOL ok = VerQueryValueA(data.data(), sub_block, &found, &length);
        // The pointer and the returned BOOL must agree: null goes with FALSE and a pointer goes
        // with TRUE.
        if (found == nullptr) {
            EXPECT_FALSE(ok) << sub_block;
            return std::nullopt;
        }
        EXPECT_TRUE(ok) << sub_block;
        const auto* at = static_cast<const unsigned char*>(found);
        EXPECT_GE(at, data.data()) << sub_block;
        EXPECT_LE(at + length, data.data() + data.size()) << sub_block;
        // The EXPECT lines above only record a failure and go on, so the range is tested again
        // here. Without this the copy below would read outside the buffer.
        if (at < data.data() || at + length > data.data() + data.size()) return std::nullopt;
        // Copies exactly length bytes, so the NUL that ends a text stays in the result. Expected
        // strings in the tests therefore carry it too.
        return std::string(reinterpret_cast<const char*>(at), length);
    }
};

// Makes the two calls in the order a program does, size first and then the buffer. It checks with
// EXPECT because the ASSERT macros return without a value and can't stand in a function that
// returns one.
Loaded load(const std::string& path) {
    Loaded loaded;
    DWORD handle = kSentinel;
    // Clears an error left by an earlier call, so that loaded.error can only come from the size
    // call.
    set_last_error(0);
    loaded.size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    loaded.error = last_error();
    EXPECT_EQ(handle, 0u) << path;
    if (loaded.size == 0) return loaded;
    // Filled with a value other than zero, so bytes the read leaves unwritten don't pass for
    // padding or for a NUL.
    loaded.data.assign(loaded.size, 0xcc);
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, loaded.size, loaded.data.data())) << path;
    return loaded;
}

// Copies with memcpy because the position in the string need not be aligned for a DWORD. Nothing
// checks the range here: the caller must first know that at + 4 bytes are there.
DWORD word_at(const std::string& bytes, std::size_t at) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

TEST(VersionResourceTest, ReadsFixedInfoTranslationsAndStrings) {
    Sandbox box;
    // PE32 and PE32+ have optional headers of different sizes, so the data directories lie at
    // different offsets. Both must lead to the same answers.
    for (const bool pe32_plus : {false, true}) {
        const Loaded loaded = load(box.WriteFile(pe32_plus ? "wide.exe" : "narrow.exe", MakeExe(sample_info(), pe32_plus)));
        ASSERT_GT(loaded.size, 0u);

        const auto fixed = loaded.query("\\");
        ASSERT_TRUE(fixed);
        ASSERT_EQ(fixed->size(), sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(word_at(*fixed, offsetof(VS_FIXEDFILEINFO, dwSignature)), 0xfeef04bdu);
        // Each DWORD holds two parts of the version, the first in the high half: 6 and 1 give
        // 0x00060001, and 2 and 3 give 0x00020003.
        EXPECT_EQ(word_at(*fixed, offsetof(VS_FIXEDFILEINFO, dwFileVersionMS)), 0x00060001u);
        EXPECT_EQ(word_at(*fixed, offsetof(VS_FIXEDFILEINFO, dwFileVersionLS)), 0x00020003u);
        // 4 goes in the high half and 72, which is 0x48, in the low one.
        EXPECT_EQ(word_at(*fixed, offsetof(VS_FIXEDFILEINFO, dwProductVersionMS)), 0x00040048u);
        EXPECT_EQ(word_at(*fixed, offsetof(VS_FIXEDFILEINFO, dwProductVersionLS)), (3110u << 16) | 8u);

        const auto translations = loaded.query("\\VarFileInfo\\Translation");
        ASSERT_TRUE(translations);
        // Each translation is two little-endian words, language then code page: 0x0409 and 0x04b0
        // are the bytes 09 04 b0 04. The length 8 is given because the bytes are data and have no
        // NUL of their own.
        EXPECT_EQ(*translations, std::string("\x09\x04\xb0\x04\x07\x04\xe4\x04", 8));

        // Text in Windows-1252 with its NUL: e-acute E9, euro 80, CJK has no spelling and becomes '?'.
        EXPECT_EQ(loaded.query("\\StringFileInfo\\040904b0\\CompanyName"), std::string("Caf\xe9 \x80 Corp\0", 12));
        // The length is spelled out to keep the final NUL, which a string made from the literal
        // alone would lose: six characters and the NUL make 7.
        EXPECT_EQ(loaded.query("\\StringFileInfo\\040904b0\\ProductName"), std::string("Wide ?\0", 7));
        EXPECT_EQ(loaded.query("\\StringFileInfo\\040704e4\\CompanyName"), std::string("Zweite\0", 7));
    }
}

TEST(VersionResourceTest, SubBlockNames) {
    Sandbox box;
    const Loaded loaded = load(box.WriteFile("names.exe", MakeExe(sample_info())));
    ASSERT_GT(loaded.size, 0u);
    const std::string company("Caf\xe9 \x80 Corp\0", 12);
    // The rules for a name: case doesn't matter, the leading separator may be missing, and
    // repeated or trailing separators are skipped. Each part must still match as a whole, so both
    // Company and CompanyNameX fail, and a path can't go on below a value.
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"\\stringfileinfo\\040904B0\\COMPANYNAME", company},
        {"StringFileInfo\\040904b0\\CompanyName", company},
        {"\\StringFileInfo\\040904b0\\CompanyName\\", company},
        {"\\\\StringFileInfo\\\\040904b0\\\\CompanyName", company},
        {"\\StringFileInfo\\040904b0\\Company", std::nullopt},
        {"\\StringFileInfo\\040904b0\\CompanyNameX", std::nullopt},
        {"\\StringFileInfo\\040904b1\\CompanyName", std::nullopt},
        {"\\StringFileInfo\\040904b0\\Comments", std::string(1, '\0')},  // empty text
        {"\\CompanyName", std::nullopt},
        {"\\VarFileInfo\\Translation\\More", std::nullopt},
        {"\\StringFileInfo", std::nullopt},  // a block without a value of its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loaded.query(c.name), c.expected) << c.name;
    }
    // The root, however it is spelled.
    for (const char* root : {"\\", "", "\\\\"}) {
        // Names with nothing but separators, or nothing at all, have no part to look up and stay
        // at the root, whose value is the fixed info.
        const auto fixed = loaded.query(root);
        ASSERT_TRUE(fixed) << root;
        EXPECT_EQ(fixed->size(), sizeof(VS_FIXEDFILEINFO)) << root;
    }
}

TEST(VersionResourceTest, FilesWithoutVersionInformation) {
    Sandbox box;
    PeOptions icon_only;
    icon_only.resource = BuildVersionResource(sample_info());
    // The resource itself is good but filed under another type than version, so the search has to
    // go by type and not take the first resource it meets.
    icon_only.resource_type = 3;
    box.MakeDir("folder");
    // Three kinds of failure are told apart: a path that isn't there, even when its folder is
    // missing too, a folder in place of a file, and a file that can be read but has no version
    // resource.
    const struct {
        const char* relative;
        std::optional<std::string> bytes;  // none: not written
        DWORD error;
    } cases[] = {
        {"missing.exe", std::nullopt, ERROR_FILE_NOT_FOUND},
        {"nowhere/missing.exe", std::nullopt, ERROR_FILE_NOT_FOUND},
        {"folder", std::nullopt, ERROR_ACCESS_DENIED},
        {"empty.exe", std::string(), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"text.exe", std::string("MZ but not much more"), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"plain.exe", MakeExeWithoutVersion(), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"icon.exe", BuildPe(icon_only).bytes, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // A case without bytes only gets its path built. The entry named folder was made above,
        // and the missing ones must stay missing.
        const std::string path = c.bytes ? box.WriteFile(c.relative, *c.bytes) : box.WinPath(c.relative);
        const Loaded loaded = load(path);
        EXPECT_EQ(loaded.size, 0u) << c.relative;
        EXPECT_EQ(loaded.error, c.error) << c.relative;
        // A failed read must leave the caller's buffer as it was, which the comparison below shows
        // byte for byte.
        std::vector<unsigned char> data(64, 0xcc);
        EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, 64, data.data())) << c.relative;
        EXPECT_EQ(data, std::vector<unsigned char>(64, 0xcc)) << c.relative;
    }
    // A null path is refused, but the handle is still set to 0. The handle pointer may itself be
    // null, as the last call shows.
    DWORD handle = kSentinel;
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(box.WinPath("plain.exe").c_str(), nullptr), 0u);
}

TEST(VersionResourceTest, FifoDoesNotBlock) {
    Sandbox box;
    box.MakeDir("pipes");
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((box.HostPath("pipes") / "pipe.exe").c_str(), 0600), 0);
    EXPECT_EQ(load(box.WinPath("pipes/pipe.exe")).size, 0u);
}

TEST(VersionResourceTest, ShortBufferIsRefusedUntouched) {
    Sandbox box;
    const std::string path = box.WriteFile("short.exe", MakeExe(sample_info()));
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> data(size, 0xcc);
    // One byte too few is enough to be refused: nothing is cut to fit, and the buffer keeps its
    // fill.
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, data.data()));
    EXPECT_EQ(last_error(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(data, std::vector<unsigned char>(size, 0xcc));
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size, nullptr));
}

TEST(VersionResourceTest, ForeignBlocksGiveNoPointer) {
    // A block of zeros has a root length of 0, too short even for its own header, so the lookup
    // must give up before it reads a key or a value.
    std::vector<unsigned char> zeros(256, 0);
    LPVOID found = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueA(zeros.data(), "\\", &found, &length));
    EXPECT_FALSE(VerQueryValueA(nullptr, "\\", &found, &length));
    EXPECT_EQ(found, nullptr);
}

// One table with one string, so the size of the resource follows from the length of the name.
// Names of ten characters, such as First Corp, Other Corp and Later Corp, give files of the same
// size, which the tests below rely on.
VersionInfo info_of_company(const std::string& company) {
    VersionInfo info = sample_info();
    info.string_tables = {StringTable{Translation{0x0409, 0x04b0}, {{"CompanyName", company}}, ""}};
    return info;
}

// The buffer the size call built is handed to the read that follows only
// while the path names the same, unchanged file.
TEST(VersionResourceTest, FileChangedBetweenSizeAndReadIsReadAgain) {
    struct Change {
        const char* name;
        std::function<void(const Sandbox&)> apply;
        const char* company;  // what the read then gives; null when it must refuse the old size
    };
    const std::string first = MakeExe(info_of_company("First Corp"));
    // The first case shows that the plain path works. The replaced file has the same size as the
    // first one, so its size can't give the change away. The longer one no longer fits the buffer
    // already sized, and the shorter one does.
    const Change changes[] = {
        {"unchanged", [](const Sandbox&) {}, "First Corp"},
        {"replaced by a file of the same size",
         [](const Sandbox& box) {
             box.WriteFile("other.exe", MakeExe(info_of_company("Other Corp")));
             std::filesystem::rename(box.HostPath("other.exe"), box.HostPath("run.exe"));
         },
         "Other Corp"},
        {"written again, longer",
         [](const Sandbox& box) { box.WriteFile("run.exe", MakeExe(info_of_company("A Much Longer Company Name Corp"))); },
         nullptr},
        {"written again, shorter",
         [](const Sandbox& box) { box.WriteFile("run.exe", MakeExe(info_of_company("Co"))); }, "Co"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Sandbox box;
        const std::string path = box.WriteFile("run.exe", first);
        Loaded loaded;
        loaded.size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        ASSERT_GT(loaded.size, 0u);
        // The change falls between the two calls, when the buffer has its final size but hasn't
        // been filled.
        change.apply(box);
        loaded.data.assign(loaded.size, 0xcc);
        set_last_error(0);
        const BOOL read = GetFileVersionInfoA(path.c_str(), 0, loaded.size, loaded.data.data());
        // The new resource needs more room than the first call reported. The read must refuse with
        // an error, and neither cut the new data nor hand out the old.
        if (change.company == nullptr) {
            EXPECT_FALSE(read);
            EXPECT_EQ(last_error(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            continue;
        }
        ASSERT_TRUE(read);
        // The NUL is added by hand because a string made from a const char* ends before it, while
        // query() returns it.
        EXPECT_EQ(loaded.query("\\StringFileInfo\\040904b0\\CompanyName"), std::string(change.company) + '\0');
    }
    // A read of another file than the one sized reads that file.
    Sandbox box;
    const std::string one = box.WriteFile("one.exe", first);
    const std::string two = box.WriteFile("two.exe", MakeExe(info_of_company("Other Corp")));
    // Both names have ten characters, so the size asked for one.exe is also enough for two.exe.
    const DWORD size = GetFileVersionInfoSizeA(one.c_str(), nullptr);
    std::vector<unsigned char> data(size, 0xcc);
    ASSERT_TRUE(GetFileVersionInfoA(two.c_str(), 0, size, data.data()));
    LPVOID company = nullptr;
    // The length pointer may be null when the caller needs only the text.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904b0\\CompanyName", &company, nullptr));
    EXPECT_STREQ(static_cast<const char*>(company), "Other Corp");
}

// Writes bytes over the start of the file, keeping its inode and size (no
// attribute of it changes but its times).
void rewrite_in_place(const std::filesystem::path& file, const std::string& bytes) {
    // Mode r+b opens the file without emptying it. The size stays the same only if bytes is as
    // long as the file, which the caller makes sure of.
    FILE* out = std::fopen(file.c_str(), "r+b");
    if (out == nullptr) throw std::runtime_error("cannot write");
    // The result is kept and not acted on at once, so the file is closed before anything is
    // thrown. fclose counts as well, since buffered bytes may reach the file only then.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write");
}

// A file read twice (the second time as it was kept), then changed by another
// process: the next read gives the new information.
TEST(VersionResourceTest, AFileChangedBetweenReadsIsReadAgain) {
    struct Change {
        const char* name;
        std::function<void(const Sandbox&)> apply;
    };
    const std::string other = MakeExe(info_of_company("Later Corp"));
    // Each case changes something different on disk: the file's contents through its own name, the
    // contents through a name in another folder, the inode behind the name, and the folder above
    // it. Watching only the file's name or only its folder would miss at least one of them.
    const Change changes[] = {
        {"rewritten in place",
         [&](const Sandbox& box) { rewrite_in_place(box.HostPath("Apps/run.exe"), other); }},
        {"rewritten through a hard link in another folder",
         [&](const Sandbox& box) {
             std::filesystem::create_directories(box.HostPath("Elsewhere"));
             // The link is a second name for the same inode, so the write through it changes the
             // file without going through the Apps folder.
             std::filesystem::create_hard_link(box.HostPath("Apps/run.exe"), box.HostPath("Elsewhere/link.exe"));
             rewrite_in_place(box.HostPath("Elsewhere/link.exe"), other);
         }},
        {"replaced by a renamed file", [&](const Sandbox& box) {
             box.WriteFile("Apps/new.exe", other);
             std::filesystem::rename(box.HostPath("Apps/new.exe"), box.HostPath("Apps/run.exe"));
         }},
        {"its folder replaced", [&](const Sandbox& box) {
             box.WriteFile("Apps.new/run.exe", other);
             // The old file and its old folder keep their contents and only move away. The path
             // now leads to a new folder and a new file.
             std::filesystem::rename(box.HostPath("Apps"), box.HostPath("Apps.old"));
             std::filesystem::rename(box.HostPath("Apps.new"), box.HostPath("Apps"));
         }},
    };
    const std::string first = MakeExe(info_of_company("First Corp"));
    // With equal sizes a change can't be noticed by size alone, and rewrite_in_place overwrites
    // the whole file.
    ASSERT_EQ(first.size(), other.size());
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Sandbox box;
        const std::string path = box.WriteFile("Apps/run.exe", first);
        const char* company = "\\StringFileInfo\\040904b0\\CompanyName";
        ASSERT_EQ(load(path).query(company), std::string("First Corp") + '\0');
        ASSERT_EQ(load(path).query(company), std::string("First Corp") + '\0');
        InOtherProcess([&] { change.apply(box); });
        EXPECT_EQ(load(path).query(company), std::string("Later Corp") + '\0');
    }
}

// Asking the size and then the buffer of an unchanged file reads it once,
// and its headers and resource in a few reads, not one per piece. A guard of
// the cache design, not of behaviour: it counts system calls, which a change
// in the caching may change while the answers stay the same.
TEST(VersionResourceCacheDesign, SizeThenReadOfAnUnchangedFileReadsItOnce) {
    Sandbox box;
    const std::string path = box.WriteFile("run.exe", MakeExe(sample_info()));
    // Static, because a lambda with captures can't become the function pointer the table holds.
    // Statics outlive the test body, so both are set to 0 again below in case the test is repeated
    // in one process.
    static std::atomic<int> opens{0}, preads{0};
    opens = 0;
    preads = 0;
    // A copy of the whole table, put back right after load() so that the checks and later tests
    // run with the real calls.
    const vandrel::posix::SyscallTable saved = vandrel::posix::syscalls();
    vandrel::posix::syscalls().open = [](const char* file, int flags, mode_t mode) {
        if ((flags & (O_DIRECTORY | O_PATH)) == 0) ++opens;  // folders are listed on the way
        return vandrel::posix::default_syscalls().open(file, flags, mode);
    };
    vandrel::posix::syscalls().pread = [](int fd, void* buffer, size_t count, off_t offset) {
        ++preads;
        return vandrel::posix::default_syscalls().pread(fd, buffer, count, offset);
    };
    const Loaded loaded = load(path);
    vandrel::posix::syscalls() = saved;
    EXPECT_TRUE(loaded.query("\\StringFileInfo\\040904b0\\CompanyName"));
    EXPECT_EQ(opens.load(), 1);
    EXPECT_LE(preads.load(), 4);  // the headers, the resource directory, the resource
}

// Every prefix of a good file: a cut anywhere inside the headers or the resource gives nothing.
TEST(VersionResourceTest, TruncatedFilesGiveNothingUntilTheResourceIsWhole) {
    Sandbox box;
    const PeImage image = BuildPe(PeOptions{false, BuildVersionResource(sample_info()), 16, 0x0409, 0, {}});
    // The first byte after the resource data. A file cut here or later must still be read: what
    // follows the resource in its section isn't needed.
    const std::size_t resource_end = image.resource_data_offset + BuildVersionResource(sample_info()).size();
    // Runs from the empty file to the whole one, both included.
    for (std::size_t length = 0; length <= image.bytes.size(); ++length) {
        // The same name is written again with one byte more each time, so an answer kept from the
        // previous round would also show up here as a failure.
        const Loaded loaded = load(box.WriteFile("cut.exe", image.bytes.substr(0, length)));
        if (length < resource_end) {
            EXPECT_EQ(loaded.size, 0u) << length;
            EXPECT_EQ(loaded.error, static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << length;
        } else {
            EXPECT_TRUE(loaded.query("\\StringFileInfo\\040904b0\\CompanyName")) << length;
        }
    }
}

// Damaged headers and resource directories: each gives size 0 with 1812.
TEST(VersionResourceTest, DamagedHeadersAndDirectories) {
    const PeImage good = BuildPe(PeOptions{false, BuildVersionResource(sample_info()), 16, 0x0409, 0, {}});
    // The patches use the PE32 layout: the count of data directories is at 92 in the optional
    // header and the directories follow at 96, 8 bytes each. The resource directory has index 2,
    // hence 96 + 16. From the PE signature, the section count is at 6 and the optional header's
    // size at 20.
    const std::size_t opt = good.optional_header_offset;
    // A section header takes 40 bytes, so this is the second one. Its raw size is at 16 and its
    // raw data offset at 20.
    const std::size_t rsrc_section = good.section_table_offset + 40;
    // A resource directory has a 16-byte header, with the count of named entries at 12 and of
    // numbered ones at 14. Its first entry follows, the id at 16 and the offset at 20. With one
    // entry per level the directories start at 0, 24 and 48 and the data entry at 72. The top bit
    // marks a string name in an id and a subdirectory in an offset.
    const std::size_t types = good.type_directory_offset;
    const std::size_t names = good.name_directory_offset;
    const std::size_t languages = good.language_directory_offset;
    const std::size_t entry = good.data_entry_offset;
    // Besides values out of range there are offsets that point back to a directory already
    // visited. A walk that simply followed subdirectories would never end on those, so it has to
    // be limited by depth.
    const struct {
        const char* name;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"no MZ", [](std::string& b) { b[0] = 'X'; }},
        {"no PE signature", [&](std::string& b) { b[good.pe_header_offset + 1] = 'X'; }},
        {"e_lfanew past the end", [](std::string& b) { PutLe32(b, 0x3c, 0xfffffff0u); }},
        {"e_lfanew at the end", [](std::string& b) { PutLe32(b, 0x3c, static_cast<std::uint32_t>(b.size() - 4)); }},
        {"unknown optional magic", [&](std::string& b) { PutLe16(b, opt, 0x107); }},
        {"optional header too short", [&](std::string& b) { PutLe16(b, good.pe_header_offset + 20, 96); }},
        {"optional header past the end", [&](std::string& b) { PutLe16(b, good.pe_header_offset + 20, 0xffff); }},
        {"two data directories", [&](std::string& b) { PutLe32(b, opt + 92, 2); }},
        {"no resource directory", [&](std::string& b) { PutLe32(b, opt + 96 + 16, 0); }},
        {"resource RVA in no section", [&](std::string& b) { PutLe32(b, opt + 96 + 16, 0x9000); }},
        {"resource RVA at the top", [&](std::string& b) { PutLe32(b, opt + 96 + 16, 0xfffffff8u); }},
        {"no sections", [&](std::string& b) { PutLe16(b, good.pe_header_offset + 6, 0); }},
        {"section count past the end", [&](std::string& b) { PutLe16(b, good.pe_header_offset + 6, 0xffff); }},
        {"section raw data past the end", [&](std::string& b) { PutLe32(b, rsrc_section + 20, 0x7ffffff0); }},
        {"section raw size too small", [&](std::string& b) { PutLe32(b, rsrc_section + 16, 40); }},
        {"type directory empty", [&](std::string& b) { PutLe16(b, types + 14, 0); }},
        {"type directory huge", [&](std::string& b) { PutLe16(b, types + 12, 0xffff); PutLe16(b, types + 14, 0xffff); }},
        {"no version type", [&](std::string& b) { PutLe32(b, types + 16, 3); }},
        {"version type as a string name", [&](std::string& b) { PutLe32(b, types + 16, 0x80000010u); }},
        {"version type without directory", [&](std::string& b) { PutLe32(b, types + 20, 72); }},
        {"type points at itself", [&](std::string& b) { PutLe32(b, types + 20, 0x80000000u); }},
        {"name points at itself", [&](std::string& b) { PutLe32(b, names + 20, 0x80000000u | 24); }},
        {"language points at the root", [&](std::string& b) { PutLe32(b, languages + 20, 0x80000000u); }},
        {"language directory empty", [&](std::string& b) { PutLe16(b, languages + 14, 0); }},
        {"data entry past the section", [&](std::string& b) { PutLe32(b, languages + 20, 0x7ffffff0); }},
        {"data RVA in no section", [&](std::string& b) { PutLe32(b, entry, 0x9000); }},
        {"data RVA at the top", [&](std::string& b) { PutLe32(b, entry, 0xfffffff0u); }},
        {"data size zero", [&](std::string& b) { PutLe32(b, entry + 4, 0); }},
        {"data size past the section", [&](std::string& b) { PutLe32(b, entry + 4, 0x10000); }},
        {"data size huge", [&](std::string& b) { PutLe32(b, entry + 4, 0xffffffffu); }},
    };
    Sandbox box;
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so only its own damage is in the file.
        std::string bytes = good.bytes;
        c.patch(bytes);
        const Loaded loaded = load(box.WriteFile("damaged.exe", bytes));
        EXPECT_EQ(loaded.size, 0u) << c.name;
        EXPECT_EQ(loaded.error, static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << c.name;
    }
}

// Hostile trees inside a well-formed file: a size is reported, and the damaged piece gives no pointer.
TEST(VersionResourceTest, HostileVersionTrees) {
    // A block starts with its length at 0, its value's length at 2 and its type at 4, followed by
    // the key in UTF-16 at 6. Damage at 0 therefore hits the whole tree, damage at 2 the fixed
    // info, and damage at string_file_info only the children.
    const std::string tree = BuildVersionResource(sample_info());
    // Offsets in the tree as the writer lays it out: root header, key, fixed info at 40, children at 92.
    const std::size_t string_file_info = 92;
    // The root key VS_VERSION_INFO has 15 characters of two bytes after the 6-byte header, so its
    // NUL is at 36. The key ends at 38 and is padded to 40, where the 52 bytes of fixed info start
    // and run to 92.
    const std::size_t key_nul = 6 + 2 * 15;
    const struct {
        const char* name;
        std::function<void(std::string&)> patch;
        // Whether the root value is still found. Damage to a child must not lose it, nor must a
        // value length that is too long, but one shorter than the structure does.
        bool fixed;
        bool company;
    } cases[] = {
        {"root wLength 0xFFFF", [](std::string& t) { PutLe16(t, 0, 0xffff); }, false, false},
        {"root wLength 0", [](std::string& t) { PutLe16(t, 0, 0); }, false, false},
        {"root wLength 10", [](std::string& t) { PutLe16(t, 0, 10); }, false, false},
        {"root wLength ends the fixed info", [](std::string& t) { PutLe16(t, 0, 92); }, true, false},
        {"root key fills its block",
         [&](std::string& t) {
             // The block now ends at 38, just after the key's NUL, and the next line overwrites
             // that NUL. A search for the end of the key must stop at the block's end and not run
             // on into the fixed info.
             PutLe16(t, 0, static_cast<std::uint16_t>(key_nul + 2));
             PutLe16(t, key_nul, 'X');
         },
         false, false},
        {"fixed info too short", [](std::string& t) { PutLe16(t, 2, 20); }, false, false},
        {"fixed info too long", [](std::string& t) { PutLe16(t, 2, 0xffff); }, true, false},
        {"child wLength 0", [&](std::string& t) { PutLe16(t, string_file_info, 0); }, true, false},
        {"child wLength 0xFFFF", [&](std::string& t) { PutLe16(t, string_file_info, 0xffff); }, true, false},
        {"child wLength 3", [&](std::string& t) { PutLe16(t, string_file_info, 3); }, true, false},
    };
    Sandbox box;
    for (const auto& c : cases) {
        std::string damaged = tree;
        c.patch(damaged);
        // The PE file is built anew around the damaged tree, so its headers are right and the size
        // call succeeds. The damage first matters in the lookup.
        const Loaded loaded = load(box.WriteFile("hostile.exe", BuildPe(PeOptions{false, damaged, 16, 0x0409, 0, {}}).bytes));
        ASSERT_GT(loaded.size, 0u) << c.name;
        EXPECT_EQ(loaded.query("\\").has_value(), c.fixed) << c.name;
        EXPECT_EQ(loaded.query("\\StringFileInfo\\040904b0\\CompanyName").has_value(), c.company) << c.name;
        // The result may be either, so it isn't compared. The call is there for the bounds checks
        // inside query().
        loaded.query("\\VarFileInfo\\Translation");
    }
}

// A text value whose length runs past its block is cut at the block's end.
TEST(VersionResourceTest, TextLongerThanItsBlockIsCut) {
    VersionInfo info;
    info.translations = {Translation{}};
    info.string_tables = {StringTable{Translation{}, {{"CompanyName", "Netscape"}}, ""}};
    std::string tree = BuildVersionResource(info);
    // The string's wValueLength follows its wLength; find the block by its key.
    const std::string key("C\0o\0m\0p\0a\0n\0y\0N\0a\0m\0e\0", 22);
    const std::size_t at = tree.find(key);
    ASSERT_NE(at, std::string::npos);
    // The key starts 6 bytes into its block and the value's length is at 2, so it lies 4 bytes
    // before the key.
    PutLe16(tree, at - 4, 0xffff);
    // After the key's 22 bytes come its NUL (2), padding to a multiple of four (2) and the 16
    // bytes of Netscape, which leads to the value's NUL.
    PutLe16(tree, at + 22 + 2 + 2 + 16, 'X');  // the value's NUL gone: "NetscapeX"
    Sandbox box;
    const Loaded loaded = load(box.WriteFile("long.exe", BuildPe(PeOptions{false, tree, 16, 0x0409, 0, {}}).bytes));
    const auto text = loaded.query("\\StringFileInfo\\040904b0\\CompanyName");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 9), "NetscapeX");
    // The block has lost its own terminator, yet the text handed out must end with a NUL, since
    // callers read it as a C string.
    EXPECT_EQ(text->back(), '\0');
}

// Random damage of a good file, repeatable: nothing crashes, and every pointer stays inside the buffer.
TEST(VersionResourceTest, RandomDamageStaysInsideTheBuffer) {
    const PeImage good = BuildPe(PeOptions{false, BuildVersionResource(sample_info()), 16, 0x0409, 0, {}});
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the lowest eight are
        // dropped.
        return state >> 8;
    };
    Sandbox box;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good.bytes;
        const int flips = 1 + static_cast<int>(next() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly inside the resource section, sometimes in the headers.
            const std::size_t span = next() % 4 == 0 ? good.resource_section_offset : bytes.size() - good.resource_section_offset;
            // Follows from the span chosen above: the headers start at 0, the section at its own
            // offset. About one byte in four lands in the headers.
            const std::size_t base = span == good.resource_section_offset ? 0 : good.resource_section_offset;
            // The new byte may equal the old one, and two may hit the same place, so a round
            // changes at most eight bytes and sometimes fewer.
            bytes[base + next() % span] = static_cast<char>(next());
        }
        const Loaded loaded = load(box.WriteFile("random.exe", bytes));
        // Damage that hides the resource is a valid outcome, and without a buffer there is nothing
        // to look up.
        if (loaded.size == 0) continue;
        for (const char* name : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904b0\\CompanyName",
                                 "\\StringFileInfo\\040904b0\\ProductName", "\\StringFileInfo"}) {
            // What is found doesn't matter. query() fails the test if a pointer leaves the buffer
            // or disagrees with the returned BOOL.
            loaded.query(name);
        }
    }
}

// Failing system calls give the neutral result.
class SyscallFault {
public:
    // Must be made before a test changes the table, because it keeps the table as it is at that
    // moment.
    SyscallFault() : saved_(vandrel::posix::syscalls()) {}
    // Runs however the block is left, so a fault can't leak into the next block or test. Copying
    // is ruled out because each copy would write the table back again.
    ~SyscallFault() { vandrel::posix::syscalls() = saved_; }
    SyscallFault(const SyscallFault&) = delete;
    SyscallFault& operator=(const SyscallFault&) = delete;

private:
    vandrel::posix::SyscallTable saved_;
};

TEST(VersionResourceTest, FailingSystemCalls) {
    Sandbox box;
    const std::string path = box.WriteFile("faults.exe", MakeExe(sample_info()));
    {
        SyscallFault fault;
        // The file opens but no byte of it can be read. This is reported like a file without
        // version information, unlike a failed open, whose own error comes through below.
        vandrel::posix::syscalls().pread = [](int, void*, size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        const Loaded loaded = load(path);
        EXPECT_EQ(loaded.size, 0u);
        EXPECT_EQ(loaded.error, static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    }
    {
        SyscallFault fault;
        vandrel::posix::syscalls().open = [](const char*, int, mode_t) -> int {
            errno = EACCES;
            return -1;
        };
        const Loaded loaded = load(path);
        EXPECT_EQ(loaded.size, 0u);
        EXPECT_EQ(loaded.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    {
        // Short reads one byte at a time still give the whole resource.
        SyscallFault fault;
        // pread may always return less than asked for. Giving one byte per call makes every read
        // go round its loop, and one that trusted a single call would see cut headers.
        vandrel::posix::syscalls().pread = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
            return vandrel::posix::default_syscalls().pread(fd, buffer, count > 0 ? 1 : 0, offset);
        };
        // The two loads before this one failed, so there is no earlier good answer to reuse and
        // the resource must come from the short reads.
        EXPECT_TRUE(load(path).query("\\StringFileInfo\\040904b0\\CompanyName"));
    }
    // With the real calls back the file reads normally, so the failures above were not kept as its
    // answer.
    EXPECT_TRUE(load(path).query("\\StringFileInfo\\040904b0\\CompanyName"));
}

} // namespace
