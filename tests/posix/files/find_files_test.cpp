// The POSIX folder search: each name described as a stat of it gives, looked up in the folder opened once.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files/folder_cache.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/text/codepage.h"
#include "platform/win32_api.h"
#include "support/sandbox.h"

namespace {

using vandrel::posix::default_syscalls;
using vandrel::posix::syscalls;
using vandrel::test::Sandbox;
namespace fs = std::filesystem;

struct Described {
    DWORD attributes;
    std::uint64_t size;
    std::uint64_t written;
    std::uint64_t created;
    std::uint64_t accessed;
    bool operator==(const Described& other) const {
        return attributes == other.attributes && size == other.size && written == other.written &&
               created == other.created && accessed == other.accessed;
    }
};

std::ostream& operator<<(std::ostream& out, const Described& d) {
    return out << "{attributes " << d.attributes << ", size " << d.size << ", written " << d.written << ", created "
               << d.created << ", accessed " << d.accessed << "}";
}

std::uint64_t ticks_of(const struct timespec& time) {
    return (static_cast<std::uint64_t>(time.tv_sec) + 11644473600u) * 10000000u +
           static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

std::uint64_t ticks_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// What a search should say of the file at host: its target's stat, or the link's own when that is dangling.
Described expected(const fs::path& host) {
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 && ::lstat(host.c_str(), &info) != 0) return {};
    const bool folder = S_ISDIR(info.st_mode);
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return {attributes, folder ? 0 : static_cast<std::uint64_t>(info.st_size), ticks_of(info.st_mtim),
            ticks_of(info.st_mtim), ticks_of(info.st_atim)};
}

std::map<std::string, Described> searched(const std::string& win_folder) {
    std::map<std::string, Described> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(vandrel::posix::utf8_to_utf16(win_folder + "\\*")->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        names[vandrel::posix::utf16_to_utf8(found.cFileName)] =
            Described{found.dwFileAttributes, size, ticks_of(found.ftLastWriteTime), ticks_of(found.ftCreationTime),
                      ticks_of(found.ftLastAccessTime)};
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Counts the stats made by a whole host path (the way to the folder walked again).
std::atomic<int> whole_path_stats{0};

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        vandrel::posix::clear_folder_listings();
        const fs::path list = sandbox.HostPath("List");
        fs::create_directories(list / "Sub Folder");
        sandbox.WriteFile("List/small.txt", "12345");
        sandbox.WriteFile("List/Long File Name.exe", std::string(70000, 'x'));
        sandbox.WriteFile("List/locked.dll", "MZ");
        fs::permissions(list / "locked.dll", fs::perms::owner_read);
        fs::create_symlink("small.txt", list / "to small.txt");
        fs::create_symlink("nowhere.txt", list / "dangling");
        fs::create_directory_symlink("Sub Folder", list / "to folder");
        // Times of their own, so that no two names could pass for each other.
        int second = 1000000000;
        for (const auto& name : {"small.txt", "Long File Name.exe", "locked.dll", "Sub Folder"}) {
            const struct timespec times[2] = {{second, 111100}, {second + 50, 222200}};
            ASSERT_EQ(utimensat(AT_FDCWD, (list / name).c_str(), times, 0), 0);
            second += 1000;
        }
        const struct timespec link_times[2] = {{second, 333300}, {second + 7, 444400}};
        ASSERT_EQ(utimensat(AT_FDCWD, (list / "dangling").c_str(), link_times, AT_SYMLINK_NOFOLLOW), 0);
    }
    void TearDown() override {
        syscalls() = default_syscalls();
        vandrel::posix::clear_folder_listings();
    }

    void expect_as_stat_gives() {
        const fs::path list = sandbox.HostPath("List");
        const auto names = searched(sandbox.WinPath("List"));
        const char* all[] = {".", "..", "small.txt", "Long File Name.exe", "locked.dll", "Sub Folder",
                             "to small.txt", "dangling", "to folder"};
        EXPECT_EQ(names.size(), std::size(all));
        for (const char* name : all) {
            SCOPED_TRACE(name);
            ASSERT_EQ(names.count(name), 1u);
            Described want = expected(list / name);
            // Each try to follow a dangling link reads it, which may move its access time.
            if (std::string(name) == "dangling") want.accessed = names.at(name).accessed;
            EXPECT_EQ(names.at(name), want);
        }
        // Spot checks of what the table above compares.
        EXPECT_EQ(names.at("locked.dll").attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(names.at("Long File Name.exe").size, 70000u);
        EXPECT_EQ(names.at("to small.txt").size, 5u);
        EXPECT_EQ(names.at("to folder").attributes & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_NE(names.at("dangling").written, names.at("small.txt").written);
    }

    Sandbox sandbox;
};

TEST_F(FindFilesTest, EachNameIsDescribedAsAStatOfItGives) {
    whole_path_stats = 0;
    syscalls().stat = [](const char* path, struct stat* info) {
        ++whole_path_stats;
        return default_syscalls().stat(path, info);
    };
    syscalls().lstat = [](const char* path, struct stat* info) {
        ++whole_path_stats;
        return default_syscalls().lstat(path, info);
    };
    syscalls().fstatat = [](int folder, const char* path, struct stat* info, int flags) {
        if (folder == AT_FDCWD || path[0] == '/') ++whole_path_stats;
        return default_syscalls().fstatat(folder, path, info, flags);
    };
    ASSERT_EQ(searched(sandbox.WinPath("List")).size(), 9u);  // the way there found and watched
    whole_path_stats = 0;
    expect_as_stat_gives();
    EXPECT_EQ(whole_path_stats.load(), 0);
}

// A folder that cannot be opened for the lookups of its names: each is stat-ed by its host path.
TEST_F(FindFilesTest, AFolderThatCannotBeOpenedIsDescribedAllTheSame) {
    syscalls().open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_PATH) != 0) {
            errno = EACCES;
            return -1;
        }
        return default_syscalls().open(path, flags, mode);
    };
    expect_as_stat_gives();
}

} // namespace
