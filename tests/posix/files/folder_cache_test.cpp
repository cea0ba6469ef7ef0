// The POSIX folder cache: changes another process finished show at the next call, with watches and without.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/files/folder_cache.h"
#include "platform/posix/files/path_resolve.h"
#include "platform/posix/last_error.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/text/codepage.h"
#include "platform/win32_api.h"
#include "support/posix/other_process.h"
#include "support/sandbox.h"

namespace {

using vandrel::posix::clear_folder_listings;
using vandrel::posix::default_syscalls;
using vandrel::posix::last_error;
using vandrel::posix::set_last_error;
using vandrel::posix::syscalls;
using vandrel::test::InOtherProcess;
using vandrel::test::Sandbox;
namespace fs = std::filesystem;

constexpr DWORD kMissing = INVALID_FILE_ATTRIBUTES;

struct Attributes {
    DWORD attributes;
    DWORD error;  // the last error of a miss, 0 for a hit
    bool operator==(const Attributes& other) const {
        return attributes == other.attributes && error == other.error;
    }
};

std::ostream& operator<<(std::ostream& out, const Attributes& a) {
    return out << "{" << a.attributes << ", error " << a.error << "}";
}

Attributes attributes_of(const std::string& win_path) {
    set_last_error(0);
    const DWORD attributes = GetFileAttributesW(vandrel::posix::utf8_to_utf16(win_path)->c_str());
    return {attributes, attributes == kMissing ? last_error() : 0};
}

const Attributes kFile{FILE_ATTRIBUTE_ARCHIVE, 0};
const Attributes kFolder{FILE_ATTRIBUTE_DIRECTORY, 0};
const Attributes kNoFile{kMissing, ERROR_FILE_NOT_FOUND};
const Attributes kNoPath{kMissing, ERROR_PATH_NOT_FOUND};

void write_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
    std::fclose(file);
}

// Counts the calls that check a path while a test runs, and restores the table.
class CallCounter {
public:
    CallCounter() {
        checks = 0;
        reads = 0;
        syscalls().stat = [](const char* path, struct stat* info) {
            ++checks;
            return default_syscalls().stat(path, info);
        };
        syscalls().lstat = [](const char* path, struct stat* info) {
            ++checks;
            return default_syscalls().lstat(path, info);
        };
        syscalls().getdents64 = [](int fd, void* buffer, size_t size) {
            ++reads;
            return default_syscalls().getdents64(fd, buffer, size);
        };
    }
    ~CallCounter() { syscalls() = default_syscalls(); }
    static inline std::atomic<int> checks{0};
    static inline std::atomic<int> reads{0};
};

// A change made by another process, and a path whose answer it changes.
struct Change {
    const char* what;
    std::function<void(const fs::path&)> before;  // sets up the sandbox folder
    std::function<void(const fs::path&)> change;  // run in the other process
    std::string path;                             // below the sandbox
    Attributes first;
    Attributes then;
};

const Change kChanges[] = {
    {"a file made", [](const fs::path& root) { fs::create_directories(root / "Apps"); },
     [](const fs::path& root) { write_file(root / "Apps/new.exe"); }, "Apps\\NEW.exe", kNoFile, kFile},
    {"a file removed", [](const fs::path& root) { write_file(root / "Apps/old.exe"); },
     [](const fs::path& root) { fs::remove(root / "Apps/old.exe"); }, "Apps\\old.exe", kFile, kNoFile},
    {"a file renamed away", [](const fs::path& root) { write_file(root / "Apps/one.exe"); },
     [](const fs::path& root) { fs::rename(root / "Apps/one.exe", root / "Apps/two.exe"); }, "Apps\\one.exe", kFile,
     kNoFile},
    {"a file renamed in", [](const fs::path& root) { write_file(root / "Apps/one.exe"); },
     [](const fs::path& root) { fs::rename(root / "Apps/one.exe", root / "Apps/two.exe"); }, "Apps\\two.exe",
     kNoFile, kFile},
    {"a folder made", [](const fs::path& root) { fs::create_directories(root / "Apps"); },
     [](const fs::path& root) { write_file(root / "Apps/Sub/run.exe"); }, "Apps\\Sub\\run.exe", kNoPath, kFile},
    {"a folder removed", [](const fs::path& root) { write_file(root / "Apps/Sub/run.exe"); },
     [](const fs::path& root) { fs::remove_all(root / "Apps/Sub"); }, "Apps\\Sub\\run.exe", kFile, kNoPath},
    // What a stale listing would miss: a missing name is not checked again.
    {"a folder made again in its place", [](const fs::path& root) { write_file(root / "Apps/Sub/other.exe"); },
     [](const fs::path& root) {
         fs::remove_all(root / "Apps/Sub");
         write_file(root / "Apps/Sub/run.exe");
     },
     "Apps\\Sub\\run.exe", kNoFile, kFile},
    // Nothing changes in Sub itself: only the folder above it was moved.
    {"a folder two levels up moved and made again",
     [](const fs::path& root) { fs::create_directories(root / "Apps/Sub"); },
     [](const fs::path& root) {
         fs::rename(root / "Apps", root / "Old Apps");
         write_file(root / "Apps/Sub/run.exe");
     },
     "Apps\\Sub\\run.exe", kNoFile, kFile},
    {"a folder linked in", [](const fs::path& root) { write_file(root / "Real/run.exe"); },
     [](const fs::path& root) { fs::create_directory_symlink("Real", root / "Apps"); }, "apps\\run.exe", kNoPath,
     kFile},
    {"a file made read-only", [](const fs::path& root) { write_file(root / "Apps/run.exe"); },
     [](const fs::path& root) { fs::permissions(root / "Apps/run.exe", fs::perms::owner_read); }, "Apps\\run.exe",
     kFile, Attributes{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0}},
    // Through a name in another folder, made after the file's attributes were cached.
    {"a file made read-only through a new hard link", [](const fs::path& root) { write_file(root / "Apps/run.exe"); },
     [](const fs::path& root) {
         fs::create_directories(root / "Other");
         fs::create_hard_link(root / "Apps/run.exe", root / "Other/link.exe");
         fs::permissions(root / "Other/link.exe", fs::perms::owner_read);
     },
     "Apps\\run.exe", kFile, Attributes{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0}},
    {"a file replaced by a folder", [](const fs::path& root) { write_file(root / "Apps/run.exe"); },
     [](const fs::path& root) {
         fs::remove(root / "Apps/run.exe");
         fs::create_directory(root / "Apps/run.exe");
     },
     "Apps\\run.exe", kFile, kFolder},
    {"a name given a closer spelling", [](const fs::path& root) { write_file(root / "Apps/RUN.EXE"); },
     [](const fs::path& root) { fs::create_directory(root / "Apps/run.exe"); }, "Apps\\run.exe", kFile, kFolder},
};

void expect_changes_seen(const Sandbox& sandbox) {
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        const fs::path root = sandbox.HostPath(std::string("case ") + std::to_string(&c - kChanges));
        fs::create_directories(root);
        c.before(root);
        const std::string path = sandbox.WinPath(root.filename().string() + "\\" + c.path);
        ASSERT_EQ(attributes_of(path), c.first);
        ASSERT_EQ(attributes_of(path), c.first);  // now from the cache
        InOtherProcess([&] { c.change(root); });
        EXPECT_EQ(attributes_of(path), c.then);
    }
}

class FolderCacheTest : public ::testing::Test {
protected:
    void SetUp() override { clear_folder_listings(); }
    void TearDown() override {
        syscalls() = default_syscalls();
        clear_folder_listings();
    }
    Sandbox sandbox;
};

TEST_F(FolderCacheTest, ChangesOfAnotherProcessShowAtTheNextCall) { expect_changes_seen(sandbox); }

TEST_F(FolderCacheTest, WithoutWatchesEveryUseIsCheckedAndChangesShowAsWell) {
    syscalls().inotify_init1 = [](int) {
        errno = EMFILE;
        return -1;
    };
    expect_changes_seen(sandbox);
    // The listings are checked with a stat at each use.
    const std::string missing = sandbox.WinPath("Nowhere.exe");
    ASSERT_EQ(attributes_of(missing), kNoFile);
    CallCounter counter;
    EXPECT_EQ(attributes_of(missing), kNoFile);
    EXPECT_GE(CallCounter::checks.load(), 2);
}

TEST_F(FolderCacheTest, WatchedLookupsMakeNoCheckOfTheWayThere) {
    const std::string file = sandbox.WriteFile("Program Files/Example/run.exe", "x");
    const std::string missing = sandbox.WinPath("Program Files\\Example Application 0042");
    ASSERT_EQ(attributes_of(file), kFile);
    ASSERT_EQ(attributes_of(missing), kNoFile);
    CallCounter counter;
    EXPECT_EQ(attributes_of(missing), kNoFile);
    EXPECT_EQ(attributes_of(sandbox.WinPath("Nowhere\\run.exe")), kNoPath);
    EXPECT_EQ(CallCounter::checks.load(), 0);
    // A regular file found again: its attributes are watched as well.
    EXPECT_EQ(attributes_of(file), kFile);
    EXPECT_EQ(attributes_of(sandbox.WinPath("Program Files\\Example")), kFolder);
    EXPECT_EQ(CallCounter::checks.load(), 0);
    // A lookup that needs the file's stamp (the version reader's) takes the one stat.
    ASSERT_TRUE(vandrel::posix::resolve_path(*vandrel::posix::utf8_to_utf16(file)));
    EXPECT_EQ(CallCounter::checks.load(), 1);
    EXPECT_EQ(CallCounter::reads.load(), 0);
}

TEST_F(FolderCacheTest, DriveLinkChangesShowAtTheNextCall) {
    sandbox.WriteFile("run.exe", "x");
    const std::string path = sandbox.WinPath("run.exe");
    const std::string tail = path.substr(2);
    const fs::path devices = sandbox.Prefix() / "dosdevices";
    fs::create_directories(sandbox.Prefix() / "elsewhere");
    ASSERT_EQ(attributes_of(path), kFile);
    ASSERT_EQ(attributes_of("D:" + tail), kNoPath);
    InOtherProcess([&] {
        fs::create_directory_symlink(sandbox.Prefix() / "elsewhere", devices / "c.new");
        fs::rename(devices / "c.new", devices / "c:");
        fs::create_directory_symlink("../drive_c", devices / "d:");
    });
    EXPECT_EQ(attributes_of(path), kNoPath);
    EXPECT_EQ(attributes_of("D:" + tail), kFile);
    // The drive folder itself renamed away and back in the place the link names.
    InOtherProcess([&] {
        fs::remove(devices / "c:");
        fs::create_directory_symlink("../drive_c", devices / "c:");
        fs::rename(sandbox.Prefix() / "drive_c", sandbox.Prefix() / "drive_c.old");
    });
    EXPECT_EQ(attributes_of(path), kNoPath);
    EXPECT_EQ(attributes_of("D:" + tail), kNoPath);
    InOtherProcess([&] { fs::rename(sandbox.Prefix() / "drive_c.old", sandbox.Prefix() / "drive_c"); });
    EXPECT_EQ(attributes_of(path), kFile);
}

// The folders above the drive are watched only for moving away: the prefix itself moved and
// made again, then moved back.
TEST_F(FolderCacheTest, APrefixMovedAwayAndMadeAgainShowsAtTheNextCall) {
    const std::string path = sandbox.WriteFile("Apps/run.exe", "x");
    const fs::path prefix = sandbox.Prefix();
    const fs::path moved = prefix.string() + ".moved";
    ASSERT_EQ(attributes_of(path), kFile);
    ASSERT_EQ(attributes_of(path), kFile);  // now from the cache
    InOtherProcess([&] {
        fs::rename(prefix, moved);
        fs::create_directories(prefix / "drive_c");
        fs::create_directories(prefix / "dosdevices");
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    });
    EXPECT_EQ(attributes_of(path), kNoPath);
    InOtherProcess([&] {
        fs::remove_all(prefix);
        fs::rename(moved, prefix);
    });
    EXPECT_EQ(attributes_of(path), kFile);
}

TEST_F(FolderCacheTest, AChildProcessLeavesTheParentsWatchesAlone) {
    sandbox.WriteFile("Apps/run.exe", "x");
    const std::string top = sandbox.WinPath("top.exe");
    ASSERT_EQ(attributes_of(sandbox.WinPath("Apps\\run.exe")), kFile);
    ASSERT_EQ(attributes_of(top), kNoFile);
    // The child looks paths up through the cache it inherited, before and
    // after its change; the watch of the folder stays, as the way to Apps.
    InOtherProcess([&] {
        if (!(attributes_of(top) == kNoFile)) throw std::runtime_error("the child sees a file");
        write_file(sandbox.HostPath("top.exe"));
        if (!(attributes_of(top) == kFile)) throw std::runtime_error("the child misses its own change");
    });
    EXPECT_EQ(attributes_of(top), kFile);
}

// What is missing is not checked again, so these changes make files.
TEST_F(FolderCacheTest, LostEventsDropEveryListing) {
    sandbox.MakeDir("Apps");
    const std::string path = sandbox.WinPath("Apps\\run.exe");
    const std::string other = sandbox.WinPath("Apps\\other.exe");
    ASSERT_EQ(attributes_of(path), kNoFile);
    ASSERT_EQ(attributes_of(other), kNoFile);
    // The queue overflowed: the event of the change is not among those read.
    InOtherProcess([&] { write_file(sandbox.HostPath("Apps/run.exe")); });
    static int reads;
    reads = 0;
    syscalls().read = [](int fd, void* buffer, size_t size) -> ssize_t {
        if (++reads > 1) {
            errno = EAGAIN;
            return -1;
        }
        struct inotify_event overflow {};
        overflow.wd = -1;
        overflow.mask = IN_Q_OVERFLOW;
        if (size < sizeof overflow) return default_syscalls().read(fd, buffer, size);
        std::memcpy(buffer, &overflow, sizeof overflow);
        return sizeof overflow;
    };
    EXPECT_EQ(attributes_of(path), kFile);
    EXPECT_EQ(reads, 2);
    syscalls() = default_syscalls();
    // A failed wait for events gives the watches up; the next lookups watch afresh.
    ASSERT_EQ(attributes_of(other), kNoFile);
    syscalls().epoll_wait = [](int, struct epoll_event*, int, int) {
        errno = ENOMEM;
        return -1;
    };
    InOtherProcess([&] { write_file(sandbox.HostPath("Apps/other.exe")); });
    EXPECT_EQ(attributes_of(other), kFile);
    syscalls() = default_syscalls();
    const std::string third = sandbox.WinPath("Apps\\third.exe");
    ASSERT_EQ(attributes_of(third), kNoFile);
    InOtherProcess([&] { write_file(sandbox.HostPath("Apps/third.exe")); });
    EXPECT_EQ(attributes_of(third), kFile);
    CallCounter counter;
    EXPECT_EQ(attributes_of(sandbox.WinPath("Apps\\none.exe")), kNoFile);
    EXPECT_EQ(CallCounter::checks.load(), 0);
}

// The names a folder search gives, "." and ".." left out.
std::set<std::string> searched(const std::string& win_folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(vandrel::posix::utf8_to_utf16(win_folder + "\\*")->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = vandrel::posix::utf16_to_utf8(found.cFileName);
        if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A folder searched after a lookup found it through its parent's listing: what
// another process then makes in it, or in a folder put in its place, shows.
TEST_F(FolderCacheTest, AFolderSearchShowsChangesOfAnotherProcess) {
    sandbox.WriteFile("Apps/one.exe", "x");
    const std::string apps = sandbox.WinPath("Apps");
    ASSERT_EQ(attributes_of(apps + "\\one.exe"), kFile);
    ASSERT_EQ(searched(apps), (std::set<std::string>{"one.exe"}));
    ASSERT_EQ(searched(apps), (std::set<std::string>{"one.exe"}));
    InOtherProcess([&] { write_file(sandbox.HostPath("Apps/two.exe")); });
    EXPECT_EQ(searched(apps), (std::set<std::string>{"one.exe", "two.exe"}));
    InOtherProcess([&] {
        fs::rename(sandbox.HostPath("Apps"), sandbox.HostPath("Old Apps"));
        write_file(sandbox.HostPath("Apps/three.exe"));
    });
    EXPECT_EQ(searched(apps), (std::set<std::string>{"three.exe"}));
}

// The type of a file system is asked once per device, not per watch; a change
// of the mount table has every device asked again, and shows what a mount hides.
TEST_F(FolderCacheTest, FileSystemsAreAskedOncePerDeviceUntilTheMountsChange) {
    static std::atomic<int> asked;
    asked = 0;
    const auto count = [] {
        syscalls().statfs = [](const char* path, struct statfs* info) {
            ++asked;
            return default_syscalls().statfs(path, info);
        };
        syscalls().fstatfs = [](int fd, struct statfs* info) {
            ++asked;
            return default_syscalls().fstatfs(fd, info);
        };
    };
    count();
    ASSERT_EQ(attributes_of(sandbox.WriteFile("First/run.exe", "x")), kFile);
    ASSERT_GT(asked.load(), 0);
    asked = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(attributes_of(sandbox.WriteFile("Next " + std::to_string(i) + "/run.exe", "x")), kFile);
    }
    EXPECT_EQ(asked.load(), 0);
    syscalls() = default_syscalls();

    // A mount in a namespace of its own, in a child, so that this process keeps its mounts.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        const std::string file = sandbox.WinPath("First\\run.exe");
        if (!(attributes_of(file) == kFile)) _exit(2);  // the child's first lookup starts its own watches
        count();
        asked = 0;
        if (!(attributes_of(file) == kFile) || asked.load() != 0) _exit(3);
        if (mount("none", sandbox.HostPath("First").c_str(), "tmpfs", 0, nullptr) != 0) _exit(77);
        // A folder off the new mount: its device is asked again all the same.
        if (!(attributes_of(sandbox.WinPath("Next 0\\run.exe")) == kFile) || asked.load() == 0) _exit(4);
        if (!(attributes_of(file) == kNoFile)) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A lookup is answered again from memory only while nothing it came from can
// have changed. These are the ways it could be told of a change elsewhere.

// The event of the change is taken in by another thread's lookup. The other
// process is forked before the thread starts (a child of a process with more
// threads would hold their memory without them) and waits to be told.
TEST_F(FolderCacheTest, AChangeTakenInByAnotherThreadShowsInThisOne) {
    sandbox.MakeDir("Apps");
    const std::string path = sandbox.WinPath("Apps\\run.exe");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        char told = 0;
        if (read(go[0], &told, 1) != 1) _exit(1);
        try {
            write_file(sandbox.HostPath("Apps/run.exe"));
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    close(go[0]);
    std::promise<void> looked;
    std::promise<void> changed;
    std::shared_future<void> change_done = changed.get_future().share();
    Attributes before{}, again{}, after{};
    std::thread worker([&] {
        before = attributes_of(path);
        again = attributes_of(path);
        looked.set_value();
        change_done.wait();
        after = attributes_of(path);
    });
    looked.get_future().wait();
    EXPECT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = 0;
    const bool waited = waitpid(child, &status, 0) == child;
    const bool made = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (made) {
        EXPECT_EQ(attributes_of(sandbox.WinPath("Apps\\other.exe")), kNoFile);  // takes the event in
    }
    changed.set_value();
    worker.join();
    ASSERT_TRUE(made) << status;
    EXPECT_EQ(before, kNoFile);
    EXPECT_EQ(again, kNoFile);
    EXPECT_EQ(after, kFile);
}

// A listing the bounds pushed out is watched no more: a change of its folder
// raises no event, and a lookup through it must read it again.
TEST_F(FolderCacheTest, AListingPushedOutByTheBoundsShowsLaterChanges) {
    struct Bounds {
        Bounds() { vandrel::posix::set_folder_cache_bounds({6, std::size_t{1} << 20}); }
        ~Bounds() { vandrel::posix::set_folder_cache_bounds({}); }
    };
    sandbox.MakeDir("Apps");
    std::vector<std::string> others;
    for (int i = 0; i < 8; ++i) others.push_back(sandbox.WriteFile("Other " + std::to_string(i) + "/run.exe", "x"));
    const std::string path = sandbox.WinPath("Apps\\run.exe");
    const Bounds bounds;
    ASSERT_EQ(attributes_of(path), kNoFile);
    ASSERT_EQ(attributes_of(path), kNoFile);
    for (const std::string& other : others) ASSERT_EQ(attributes_of(other), kFile);
    InOtherProcess([&] { write_file(sandbox.HostPath("Apps/run.exe")); });
    EXPECT_EQ(attributes_of(path), kFile);
}

// The same Windows path in another prefix, chosen between two calls.
TEST_F(FolderCacheTest, AnotherPrefixGivesItsOwnAnswers) {
    const Sandbox other;  // the current prefix from here on
    const fs::path mine = sandbox.Prefix() / "drive_c" / "Shared";
    const fs::path theirs = other.Prefix() / "drive_c" / "Shared";
    write_file(mine / "run.exe");
    fs::create_directories(theirs / "run.exe");
    const std::string path = "C:\\Shared\\run.exe";
    const auto in_prefix = [&](const Sandbox& which) {
        setenv("VANDREL_PREFIX", which.Prefix().c_str(), 1);
        return attributes_of(path);
    };
    EXPECT_EQ(in_prefix(sandbox), kFile);
    EXPECT_EQ(in_prefix(sandbox), kFile);
    EXPECT_EQ(in_prefix(other), kFolder);
    EXPECT_EQ(in_prefix(other), kFolder);
    EXPECT_EQ(in_prefix(sandbox), kFile);
    setenv("VANDREL_PREFIX", other.Prefix().c_str(), 1);
}

} // namespace
