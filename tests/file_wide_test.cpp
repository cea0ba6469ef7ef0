// The wide file functions on both builds: reading a file by handle, attributes, short and long
// paths of names in any script; sentinels and guard units show what each call writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using WString = std::basic_string<WCHAR>;

// Shifts A to Z by 32 and leaves other units as they are, so a letter such as U+00EB or a Chinese
// character keeps its value. A path lowered here therefore differs from the name on disk in ASCII
// case alone. The text is taken by value, so the caller's string stays unchanged.
WString Lower(WString text) {
    for (WCHAR& unit : text) {
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<WCHAR>(unit + 32);
    }
    return text;
}

class FileWideTest : public ::testing::Test {
protected:
    // Fills the file with 100 bytes that each hold their own offset, so the bytes a read returns
    // tell where the file pointer stood: offset 60 holds 0x3c. Offsets 0 and 1 are the exception,
    // overwritten with "MZ". The folder and file names mix spaces with characters beyond ASCII, so
    // neither is a valid 8.3 name.
    void SetUp() override {
        std::string bytes(100, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
        bytes[0] = 'M', bytes[1] = 'Z';
        file_ = sandbox_.WriteFile(VANDREL_WIDE("Zo\u00eb Apps/\u5f20\u4f1f Browser.exe"), bytes);
        folder_ = sandbox_.WinPath(VANDREL_WIDE("Zo\u00eb Apps"));
    }
    vandrel::test::Sandbox sandbox_;
    WString file_, folder_;
};

TEST_F(FileWideTest, ReadsAFileByHandleFromWhereThePointerStands) {
    const HANDLE file = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The buffer starts full of '#' so that the two-byte read can be seen to stop in time: the
    // third byte must still be '#'. The count starts at a value no read here could return, which
    // shows that the call writes it.
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    DWORD read = 0xdeadbeef;
    ASSERT_TRUE(ReadFile(file, buffer, 2, &read, nullptr));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::string(buffer, 3), "MZ#");
    EXPECT_EQ(SetFilePointer(file, 60, nullptr, FILE_BEGIN), 60u);
    ASSERT_TRUE(ReadFile(file, buffer, 4, &read, nullptr));
    EXPECT_EQ(std::string(buffer, 4), std::string("\x3c\x3d\x3e\x3f", 4));
    // The four bytes read from 60 left the pointer at 64, so moving back by 2 gives 62.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 62u);
    // The two halves form one signed 64-bit distance, so -1 above a low part of -4 means -4; a
    // high part of 0 would mean 4294967292 forward. From the end of 100 bytes this lands on 96,
    // and the call replaces the high part with the upper half of the new position, 0.
    LONG high = -1; // with a high part the move is 64 bits wide
    EXPECT_EQ(SetFilePointer(file, -4, &high, FILE_END), 96u);
    EXPECT_EQ(high, 0);
    // Four bytes remain after offset 96, so a request for eight succeeds with a count of 4. A
    // caller has to look at the count, not just the result, to know how much of the buffer is
    // filled.
    ASSERT_TRUE(ReadFile(file, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 4u);
    // At the end: success with nothing read.
    ASSERT_TRUE(ReadFile(file, buffer, 8, &read, nullptr));
    EXPECT_EQ(read, 0u);
    // The pointer stands at 100, so -200 would put it at -100, before the start of the file, and
    // the move is refused.
    EXPECT_EQ(SetFilePointer(file, -200, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(CloseHandle(file));
    // No other handle is opened between the two closes; a new one could reuse the same value, and
    // the second close would then succeed on it.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileWideTest, WhatNamesNothingFailsWithTheKernelsErrors) {
    // An attributes_error of 0 marks a path whose attributes can be read, so the loop skips that
    // check. The folder is such a case: it exists, but opening it without
    // FILE_FLAG_BACKUP_SEMANTICS is denied. The other two cases separate a missing last name from
    // a missing folder on the way to it.
    struct Case {
        WString path;
        DWORD create_error;
        DWORD attributes_error;
    };
    const Case cases[] = {
        {folder_ + VANDREL_WIDE("\\absent.exe"), ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {folder_ + VANDREL_WIDE("\\absent\\x.exe"), ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {folder_, ERROR_ACCESS_DENIED, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateFileW(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.create_error);
        if (c.attributes_error != 0) {
            EXPECT_EQ(GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetLastError(), c.attributes_error);
        }
    }
}

TEST_F(FileWideTest, AttributesTellFilesFromFolders) {
    // The whole mask is compared, so an additional attribute bit on the file or folder fails the
    // test as well.
    EXPECT_EQ(GetFileAttributesW(file_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(folder_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(Lower(file_).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(FileWideTest, ShortPathsAreAsciiAndLeadBackToTheLongSpelling) {
    WCHAR short_path[MAX_PATH];
    // On success the return value counts the units without the NUL, which is why it equals
    // lstrlenW. The checks on small buffers below rely on this, as they expect length + 1.
    const DWORD length = GetShortPathNameW(file_.c_str(), short_path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(static_cast<int>(length), lstrlenW(short_path));
    for (DWORD i = 0; i < length; ++i) EXPECT_LT(short_path[i], 0x80) << i;
    EXPECT_EQ(WString(short_path).substr(0, 3), file_.substr(0, 3));

    // The long form of the lower-cased short path: the drive as given, the names as on disk.
    const WString lowered = Lower(short_path);
    WCHAR long_path[MAX_PATH];
    const DWORD long_length = GetLongPathNameW(lowered.c_str(), long_path, MAX_PATH);
    EXPECT_EQ(WString(long_path, long_length), VANDREL_WIDE("c") + file_.substr(1));

    // Too small a buffer: the size needed with the NUL, the buffer untouched.
    WCHAR guard[4] = {0x2A2A, 0x2A2A, 0x2A2A, 0x2A2A};
    EXPECT_EQ(GetLongPathNameW(file_.c_str(), guard, 4), static_cast<DWORD>(file_.size() + 1));
    EXPECT_EQ(guard[0], 0x2A2A);
    EXPECT_EQ(GetShortPathNameW(file_.c_str(), guard, 4), length + 1);
    EXPECT_EQ(guard[0], 0x2A2A);
    EXPECT_EQ(GetLongPathNameW(file_.c_str(), nullptr, 0), static_cast<DWORD>(file_.size() + 1));
    // Exactly enough.
    EXPECT_EQ(GetLongPathNameW(file_.c_str(), long_path, static_cast<DWORD>(file_.size() + 1)),
              static_cast<DWORD>(file_.size()));

    const WString missing = folder_ + VANDREL_WIDE("\\absent");
    EXPECT_EQ(GetShortPathNameW(missing.c_str(), short_path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLongPathNameW(missing.c_str(), long_path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The two functions report different errors for an empty path, so each is checked against its
    // own.
    EXPECT_EQ(GetLongPathNameW(VANDREL_WIDE(""), long_path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetShortPathNameW(VANDREL_WIDE(""), short_path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
}

// Every name of a folder, each with its attributes, size and 8.3 name; "." and ".." first.
TEST_F(FileWideTest, AFolderSearchListsEveryNameWithItsAttributes) {
    // The names cover different kinds of entry: a.txt already fits 8.3, the two long names do not,
    // and Empty is searched on its own later. The five bytes of a.txt are what the size check
    // expects.
    sandbox_.WriteFile("List/a.txt", "12345");
    sandbox_.WriteFile(VANDREL_WIDE("List/Zo\u00eb Long Name.exe"), "MZ");
    sandbox_.MakeDir("List/Sub Folder Long");
    sandbox_.MakeDir("List/Empty");
    const WString list = sandbox_.WinPath(VANDREL_WIDE("List"));

    struct Seen {
        DWORD attributes;
        DWORD size;
        WString alternate;
    };
    // The map gives access by name, while the vector keeps the order and would reveal a name
    // listed twice, which the map would merge. Both copy the values out, because each
    // FindNextFileW overwrites the same structure.
    std::map<WString, Seen> seen;
    std::vector<WString> order;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((list + VANDREL_WIDE("\\*")).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // FindFirstFileW has already delivered the first entry, so the body has to run before the
    // first FindNextFileW; a plain while loop would lose ".".
    do {
        order.push_back(found.cFileName);
        seen[found.cFileName] = Seen{found.dwFileAttributes, found.nFileSizeLow, found.cAlternateFileName};
    } while (FindNextFileW(search, &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileW(search, &found));
    EXPECT_TRUE(FindClose(search));

    // Six entries are the two files, the two folders, "." and "..".
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], VANDREL_WIDE("."));
    EXPECT_EQ(order[1], VANDREL_WIDE(".."));
    for (const WString& folder : {WString(VANDREL_WIDE(".")), WString(VANDREL_WIDE("..")),
                                  WString(VANDREL_WIDE("Sub Folder Long")), WString(VANDREL_WIDE("Empty"))}) {
        // The count is checked first because operator[] would insert an empty entry for a missing
        // name. The mask then ignores other attribute bits and demands the folder bit without the
        // archive bit.
        ASSERT_EQ(seen.count(folder), 1u);
        EXPECT_EQ(seen[folder].attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
    const Seen& small = seen[VANDREL_WIDE("a.txt")];
    EXPECT_EQ(small.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(small.size, 5u);
    EXPECT_EQ(small.alternate, WString()); // an 8.3 name has no other

    // A long name's 8.3 name is the one the short path spells.
    const WString long_name = VANDREL_WIDE("Zo\u00eb Long Name.exe");
    ASSERT_EQ(seen.count(long_name), 1u);
    EXPECT_EQ(seen[long_name].size, 2u);
    WCHAR short_path[MAX_PATH];
    const DWORD length = GetShortPathNameW((list + VANDREL_WIDE("\\") + long_name).c_str(), short_path, MAX_PATH);
    ASSERT_GT(length, 0u);
    const WString spelled(short_path, length);
    EXPECT_FALSE(seen[long_name].alternate.empty());
    // The part after the last backslash of the short path is the file's own 8.3 name. It has to
    // match the search result, so both calls must draw on the same short names.
    EXPECT_EQ(spelled.substr(spelled.rfind('\\') + 1), seen[long_name].alternate);

    // An empty folder holds its "." and ".." alone.
    const HANDLE empty = FindFirstFileW((list + VANDREL_WIDE("\\Empty\\*")).c_str(), &found);
    ASSERT_NE(empty, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WString(found.cFileName), VANDREL_WIDE("."));
    ASSERT_TRUE(FindNextFileW(empty, &found));
    EXPECT_EQ(WString(found.cFileName), VANDREL_WIDE(".."));
    EXPECT_FALSE(FindNextFileW(empty, &found));
    EXPECT_TRUE(FindClose(empty));

    // A drive's root has neither.
    const HANDLE root = FindFirstFileW(VANDREL_WIDE("C:\\*"), &found);
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    do {
        EXPECT_NE(WString(found.cFileName), VANDREL_WIDE("."));
        EXPECT_NE(WString(found.cFileName), VANDREL_WIDE(".."));
    } while (FindNextFileW(root, &found));
    EXPECT_TRUE(FindClose(root));
}

TEST_F(FileWideTest, AFolderSearchOfWhatIsNoFolderFails) {
    struct Case {
        WString pattern;
        DWORD error;
    };
    // A missing folder gives the same error whether one or two levels are absent. A file standing
    // where the folder should be gives a different one.
    const Case cases[] = {
        {folder_ + VANDREL_WIDE("\\absent\\*"), ERROR_PATH_NOT_FOUND},
        {folder_ + VANDREL_WIDE("\\absent\\deeper\\*"), ERROR_PATH_NOT_FOUND},
        {file_ + VANDREL_WIDE("\\*"), ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAW found;
        EXPECT_EQ(FindFirstFileW(c.pattern.c_str(), &found), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
