// Finding a running wineserver of a prefix: server folders made by the test in a temporary
// folder of its own, their lock held by a child process as a server holds it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/registry/registry_wineserver.h"
#include "platform/posix/syscalls.h"
#include "platform/win32_api.h"
#include "platform/message_box_hook.h"
#include "support/registry.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using vandrel::posix::reg::wineserver_running;

// A child process holding the write lock of a file until it is destroyed, working in the
// file's folder as a server does.
class LockHolder {
public:
    explicit LockHolder(const fs::path& lock) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release_[1]);
            const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            (void)!chdir(lock.parent_path().c_str());
            struct flock request = {};
            request.l_type = F_WRLCK;
            request.l_whence = SEEK_SET;
            const char status = fd >= 0 && fcntl(fd, F_SETLK, &request) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &status, 1);
            char byte;
            (void)!read(release_[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char status = 'n';
        held_ = read(ready[0], &status, 1) == 1 && status == 'y';
        close(ready[0]);
    }
    ~LockHolder() {
        if (child_ <= 0) return;
        close(release_[1]);
        waitpid(child_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

private:
    pid_t child_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

class RegistryWineserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        had_tmp_ = old != nullptr;
        if (had_tmp_) old_tmp_ = old;
        tmp_ = sandbox_.HostPath("tmp");
        fs::create_directories(tmp_);
        setenv("TMPDIR", tmp_.c_str(), 1);
        struct stat info = {};
        stat(sandbox_.Prefix().c_str(), &info);
        char name[64];
        std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino));
        server_name_ = name;
    }
    void TearDown() override {
        if (had_tmp_) {
            setenv("TMPDIR", old_tmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    // A server folder of the prefix in wine-<root>, with its lock and, when asked, its socket;
    // in our temporary folder or in another one.
    fs::path MakeServerFolder(const std::string& root, bool socket, bool elsewhere = false) const {
        const fs::path folder = (elsewhere ? sandbox_.HostPath("other-tmp") : tmp_) / ("wine-" + root) / server_name_;
        fs::create_directories(folder);
        std::ofstream(folder / "lock").put('\0');
        if (socket) std::ofstream(folder / "socket").put('\0');
        return folder;
    }
    void NameRoot(const std::string& root) const {
        std::ofstream(sandbox_.Prefix() / "wineserver") << "wine-" << root;
    }
    // Moves the temporary folder's time back, as for a folder left unchanged for a while.
    void AgeTempFolder() const {
        const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        utimes(tmp_.c_str(), old);
    }

    vandrel::test::Sandbox sandbox_;
    fs::path tmp_;
    std::string server_name_;
    std::string old_tmp_;
    bool had_tmp_ = false;
};

TEST_F(RegistryWineserverTest, ARunningServerIsFoundWhereverItsFolderIs) {
    struct Case {
        const char* what;
        const char* root;  // the wine-* folder holding the server folder
        const char* named; // what the prefix's wineserver file names, or nullptr for no file
        bool socket;
        bool lock_held;
        bool running;
        bool elsewhere = false; // in another temporary folder than ours
    };
    const Case cases[] = {
        {"found by a search, no file", "AAAAAA", nullptr, true, true, true},
        {"in the folder the file names", "BBBBBB", "BBBBBB", true, true, true},
        {"a socket left by a server gone", "CCCCCC", nullptr, true, false, false},
        // A server locks before it makes its socket and loads the registry: starting.
        {"a lock but no socket yet", "DDDDDD", "DDDDDD", false, true, true},
        {"another prefix's folder named", "EEEEEE", "FFFFFF", true, false, false},
        {"another temporary folder, the file naming it", "KKKKKK", "KKKKKK", true, true, true, true},
        {"another temporary folder, no file", "LLLLLL", nullptr, true, true, true, true},
        {"another temporary folder, server gone", "MMMMMM", "MMMMMM", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp_);
        fs::create_directories(tmp_);
        fs::remove_all(sandbox_.HostPath("other-tmp"));
        fs::remove(sandbox_.Prefix() / "wineserver");
        if (c.named != nullptr) NameRoot(c.named);
        const fs::path folder = MakeServerFolder(c.root, c.socket, c.elsewhere);
        if (c.lock_held) {
            LockHolder holder(folder / "lock");
            ASSERT_TRUE(holder.held());
            EXPECT_EQ(wineserver_running(sandbox_.Prefix().string()), c.running);
        } else {
            EXPECT_EQ(wineserver_running(sandbox_.Prefix().string()), c.running);
        }
    }
}

TEST_F(RegistryWineserverTest, AServerStartedAfterASearchIsFound) {
    // The first search finds nothing in an old, unchanged folder and is kept...
    MakeServerFolder("GGGGGG", false);
    AgeTempFolder();
    EXPECT_FALSE(wineserver_running(sandbox_.Prefix().string()));
    EXPECT_FALSE(wineserver_running(sandbox_.Prefix().string()));
    // ...until a server starts in a new folder, which changes the temporary folder.
    const fs::path folder = MakeServerFolder("HHHHHH", true);
    LockHolder holder(folder / "lock");
    ASSERT_TRUE(holder.held());
    EXPECT_TRUE(wineserver_running(sandbox_.Prefix().string()));
}

TEST_F(RegistryWineserverTest, AServerOfAKeptSearchIsSeenToStopAndStart) {
    // The kept search remembers the folder; its socket and lock are checked at every call.
    const fs::path folder = MakeServerFolder("JJJJJJ", true);
    AgeTempFolder();
    {
        LockHolder holder(folder / "lock");
        ASSERT_TRUE(holder.held());
        EXPECT_TRUE(wineserver_running(sandbox_.Prefix().string()));
    }
    EXPECT_FALSE(wineserver_running(sandbox_.Prefix().string()));
    LockHolder again(folder / "lock");
    ASSERT_TRUE(again.held());
    EXPECT_TRUE(wineserver_running(sandbox_.Prefix().string()));
}

// Every server holds its lock while it runs, so when the kernel's list of locks can be read
// whole the wine-* folders of the temporary folder are not searched; without it they are.
int (*real_open)(const char*, int, mode_t) = nullptr;
DIR* (*real_opendir)(const char*) = nullptr;
int folders_listed = 0;
int open_without_the_list_of_locks(const char* path, int flags, mode_t mode) {
    if (std::strcmp(path, "/proc/locks") == 0) {
        errno = EACCES;
        return -1;
    }
    return real_open(path, flags, mode);
}
DIR* counting_opendir(const char* path) {
    ++folders_listed;
    return real_opendir(path);
}

TEST_F(RegistryWineserverTest, TheTemporaryFolderIsSearchedOnlyWhenTheLocksCannotAllBeSeen) {
    auto& table = vandrel::posix::syscalls();
    real_open = table.open;
    real_opendir = table.opendir;
    const fs::path folder = MakeServerFolder("QQQQQQ", true);
    for (const bool list_readable : {true, false}) {
        SCOPED_TRACE(list_readable ? "the list of locks read" : "no list of locks");
        LockHolder holder(folder / "lock");
        ASSERT_TRUE(holder.held());
        table.open = list_readable ? real_open : open_without_the_list_of_locks;
        table.opendir = counting_opendir;
        folders_listed = 0;
        const bool running = wineserver_running(sandbox_.Prefix().string());
        table.open = real_open;
        table.opendir = real_opendir;
        EXPECT_TRUE(running);
        EXPECT_EQ(folders_listed, list_readable ? 0 : 1);
    }
    // Without the list, a server gone is still told from one running.
    table.open = open_without_the_list_of_locks;
    const bool running = wineserver_running(sandbox_.Prefix().string());
    table.open = real_open;
    EXPECT_FALSE(running);
}

// A server that starts while a write is under way, after the check made before it, may have
// loaded the old file: the write is reported failed, with its box. Here the server starts as
// the new file is renamed over the hive (a rewrite) or as an addition is synced (an append).
int boxes = 0;
int CountBox(HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
}

std::unique_ptr<LockHolder> started_server;
fs::path starting_folder;
int (*real_rename)(const char*, const char*) = nullptr;
int (*real_fdatasync)(int) = nullptr;

int rename_as_a_server_starts(const char* from, const char* to) {
    if (!started_server) started_server = std::make_unique<LockHolder>(starting_folder / "lock");
    return real_rename(from, to);
}
int fdatasync_as_a_server_starts(int fd) {
    if (!started_server) started_server = std::make_unique<LockHolder>(starting_folder / "lock");
    return real_fdatasync(fd);
}

TEST_F(RegistryWineserverTest, AServerStartingDuringAWriteMakesItFail) {
    auto& table = vandrel::posix::syscalls();
    real_rename = table.rename;
    real_fdatasync = table.fdatasync;
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "rewrite");
        // An existing key takes a value as an addition; the first write of the file is a rewrite.
        if (append) {
            ASSERT_TRUE(WriteRegString("Software\\During", "before", HKEY_CURRENT_USER, "old"));
        }
        fs::remove_all(tmp_);
        starting_folder = MakeServerFolder(append ? "NNNNNN" : "PPPPPP", true);
        if (append) {
            table.fdatasync = fdatasync_as_a_server_starts;
        } else {
            table.rename = rename_as_a_server_starts;
        }
        boxes = 0;
        const auto previous = vandrel::platform::SetMessageBoxFunction(&CountBox);
        const bool written = WriteRegString("Software\\During", "value", HKEY_CURRENT_USER, "text");
        vandrel::platform::SetMessageBoxFunction(previous);
        table.rename = real_rename;
        table.fdatasync = real_fdatasync;
        EXPECT_TRUE(started_server && started_server->held());
        EXPECT_FALSE(written);
        EXPECT_EQ(boxes, 1);
        started_server.reset();
        fs::remove(sandbox_.Prefix() / "user.reg");
    }
}

} // namespace
